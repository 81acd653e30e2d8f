<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>FilesListDialog</name>
    <message>
        <location filename="../registry_list_csv.cpp" line="124"/>
        <source>Next registry keys/parameters not exists in system </source>
        <translation>Следующие ключи/параметры реестра отсутствуют в системе </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../registry_list.cpp" line="70"/>
        <location filename="../registry_list.cpp" line="75"/>
        <source>Can&apos;t read file</source>
        <translation>Ошибка чтения файла</translation>
    </message>
    <message>
        <location filename="../registry_list.cpp" line="79"/>
        <source>Invalid file format</source>
        <translation>Ошибка: файл имеет неверный формат.</translation>
    </message>
    <message>
        <location filename="../registry_list.cpp" line="85"/>
        <location filename="../registry_list.cpp" line="152"/>
        <location filename="../registry_list.cpp" line="163"/>
        <source>Unable to start</source>
        <translation>Невозможно запустить</translation>
    </message>
    <message>
        <location filename="../registry_list.cpp" line="118"/>
        <source>Error while starting database initialization</source>
        <translation>Ошибка при инициализации базы данных.</translation>
    </message>
    <message>
        <location filename="../registry_list.cpp" line="131"/>
        <location filename="../registry_list.cpp" line="156"/>
        <location filename="../registry_list_changes.cpp" line="144"/>
        <source>Unable to read</source>
        <translation>Невозможно прочитать ответ</translation>
    </message>
    <message>
        <location filename="../registry_list_changes.cpp" line="37"/>
        <location filename="../registry_list_csv.cpp" line="22"/>
        <source>ZURUZ IC management tool for registry</source>
        <translation>Утилита АПМДЗ для управления КЦ реестра</translation>
    </message>
    <message>
        <location filename="../registry_list_changes.cpp" line="76"/>
        <location filename="../registry_list_changes.cpp" line="94"/>
        <source>File not selected</source>
        <translation>Файл не выбран</translation>
    </message>
    <message>
        <location filename="../registry_list_changes.cpp" line="90"/>
        <source>Error: volumes with duplicated SN detected.</source>
        <translation>Ошибка: обнаружены тома с одинаковыми серийными номерами.</translation>
    </message>
    <message>
        <location filename="../registry_list_csv.cpp" line="78"/>
        <source>Error: can&apos;t write to file.</source>
        <translation>Ошибка: невозможно записать файл.</translation>
    </message>
    <message>
        <location filename="../registry_list_csv.cpp" line="83"/>
        <source>Error: unable to overwrite &apos;%1&apos;.</source>
        <translation>Ошибка: невозможно перезаписать &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../registry_list_csv.cpp" line="86"/>
        <location filename="../registry_list_csv.cpp" line="119"/>
        <source>Operation completed successfully.</source>
        <translation>Операция успешно завершена.</translation>
    </message>
    <message>
        <location filename="../registry_list_csv.cpp" line="93"/>
        <source>Error: can&apos;t read to file.</source>
        <translation>Ошибка: невозможно прочитать файл.</translation>
    </message>
    <message>
        <location filename="../registry_list_csv.cpp" line="105"/>
        <source>Error: invalid file format.</source>
        <translation>Ошибка: неверный формат файла.</translation>
    </message>
</context>
<context>
    <name>REditList</name>
    <message>
        <location filename="../REditList.ui" line="9"/>
        <source>Registry records</source>
        <translation>Записи реестра</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="19"/>
        <source>SN</source>
        <translation>СН</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="20"/>
        <source>Record number</source>
        <translation>Номер записи</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="21"/>
        <source>Registry key</source>
        <translation>Ключ реестра</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="22"/>
        <source>Parameter name</source>
        <translation>Имя параметра</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="29"/>
        <source>Filter:</source>
        <translation>Фильтр:</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="37"/>
        <source>Regular expression</source>
        <translation>Регулярное выражение</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="42"/>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="51"/>
        <location filename="../REditList.cpp" line="164"/>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <location filename="../REditList.ui" line="62"/>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <location filename="../REditList.cpp" line="143"/>
        <source>Do you want to delete selected records?</source>
        <translation>Удалить выбранные записи?</translation>
    </message>
</context>
<context>
    <name>RegistryList</name>
    <message>
        <location filename="../registry_list_changes.cpp" line="98"/>
        <source>Internal error. Restart application</source>
        <translation>Внутренняя ошибка. Перезапустите приложение</translation>
    </message>
</context>
</TS>
