<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>Can&apos;t read file</source>
        <translation>Ошибка чтения файла</translation>
    </message>
    <message>
        <source>Unable to start</source>
        <translation>Невозможно запустить</translation>
    </message>
    <message>
        <source>Error while starting database initialization</source>
        <translation>Ошибка при инициализации базы данных.</translation>
    </message>
    <message>
        <source>Unable to read</source>
        <translation>Невозможно прочитать ответ</translation>
    </message>
    <message>
        <source>ZURUZ IC management tool for registry</source>
        <translation>Утилита АПМДЗ для управления КЦ реестра</translation>
    </message>
    <message>
        <source>File not selected</source>
        <translation>Файл не выбран</translation>
    </message>
    <message>
        <source>Error: volumes with duplicated SN detected.</source>
        <translation>Ошибка: обнаружены тома с одинаковыми серийными номерами.</translation>
    </message>
    <message>
        <source>Error: can&apos;t write to file.</source>
        <translation>Ошибка: невозможно записать файл.</translation>
    </message>
    <message>
        <source>Error: unable to overwrite &apos;%1&apos;.</source>
        <translation>Ошибка: невозможно перезаписать &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Operation completed successfully.</source>
        <translation>Операция успешно завершена.</translation>
    </message>
    <message>
        <source>Error: can&apos;t read to file.</source>
        <translation>Ошибка: невозможно прочитать файл.</translation>
    </message>
    <message>
        <source>Error: invalid file format.</source>
        <translation>Ошибка: неверный формат файла.</translation>
    </message>
    <message>
        <source>&lt;b&gt;ZURUZ IC management tool for registry&lt;/b&gt;&lt;br&gt;Version </source>
        <translation>&lt;b&gt;Утилита АПМДЗ для управления КЦ реестра&lt;/b&gt;&lt;br&gt;Версия </translation>
    </message>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>Unknown type</source>
        <translation>Неизвестный тип</translation>
    </message>
    <message>
        <source>Next registry keys/parameters not exists in system </source>
        <translation>Следующие ключи/параметры реестра отсутствуют в системе </translation>
    </message>
    <message>
        <source>A name with a line break cannot be listed</source>
        <translation>Имя с переводом строки не может быть внесено в список</translation>
    </message>
</context>
<context>
    <name>REditList</name>
    <message>
        <source>Registry records</source>
        <translation>Записи реестра</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>СН</translation>
    </message>
    <message>
        <source>Record number</source>
        <translation>Номер записи</translation>
    </message>
    <message>
        <source>Registry key</source>
        <translation>Ключ реестра</translation>
    </message>
    <message>
        <source>Parameter name</source>
        <translation>Имя параметра</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Фильтр:</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Регулярное выражение</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Do you want to delete selected records?</source>
        <translation>Удалить выбранные записи?</translation>
    </message>
</context>
<context>
    <name>RegistryList</name>
    <message>
        <source>Internal error. Restart application</source>
        <translation>Внутренняя ошибка. Перезапустите приложение</translation>
    </message>
</context>
<context>
    <name>icredit</name>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Фильтр:</translation>
    </message>
    <message>
        <source>Not modified</source>
        <translation>Список не модифицирован</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Список модифицирован</translation>
    </message>
    <message>
        <source>%1          Number of records %2          %3</source>
        <translation>%1          Количество записей: %2          %3</translation>
    </message>
    <message>
        <source>controlled</source>
        <translation>на контроле</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Шаблон</translation>
    </message>
    <message>
        <source>Enter filename mask</source>
        <translation>Введите шаблон имени</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>*.dat</source>
        <translation>*.dat</translation>
    </message>
    <message>
        <source>ZURUZ IC management tool for registry</source>
        <translation>Утилита АПМДЗ для управления КЦ реестра</translation>
    </message>
    <message>
        <source>%1 already opened</source>
        <translation>%1 уже открыт</translation>
    </message>
    <message>
        <source>Some error(s) was occured while loading hive:
 %1</source>
        <translation>При загрузке куста возникли ошибки:
 %1</translation>
    </message>
    <message>
        <source>uncontrolled</source>
        <translation>без контроля</translation>
    </message>
    <message>
        <source>controlled*</source>
        <translation>на контроле*</translation>
    </message>
    <message>
        <source>uncontrolled*</source>
        <translation>без контроля*</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Do you want to save changes?</source>
        <translation>Сохранить изменения?</translation>
    </message>
    <message>
        <source>Select &apos;*.rdb&apos; file for export them to ZURUZ.</source>
        <translation>Выберите файл &apos;*.rdb&apos; для экспорта в АПМДЗ.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Do you relly want export file &quot;%1&quot; in ZURUZ?</source>
        <translation>Вы действительно хотите экспортировать файл &quot;%1&quot; в АПМДЗ?</translation>
    </message>
    <message>
        <source>File %1 was successfully exported.</source>
        <translation>Файл %1 успешно экспортирован.</translation>
    </message>
    <message>
        <source>There are unsaved changes. Save before import?</source>
        <translation>Есть несохранённые изменения. Сохранить перед импортом?</translation>
    </message>
    <message>
        <source>File &apos;%1&apos; doesn&apos;t exist. Create?</source>
        <translation>Файл &apos;%1&apos; не существует. Создать?</translation>
    </message>
    <message>
        <source>(*.rdb);;(*.*)</source>
        <translation>(*.rdb);;(*.*)</translation>
    </message>
    <message>
        <source>Operation completed successfully.</source>
        <translation>Операция успешно завершена.</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>registry</source>
        <translation>registry</translation>
    </message>
    <message>
        <source>Error: unable to overwrite &apos;%1&apos;.</source>
        <translation>Ошибка: невозможно перезаписать &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Error: unable to copy &apos;%1&apos; to &apos;%2&apos;.</source>
        <translation>Ошибка: невозможно скопировать &apos;%1&apos; в &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>Do you want to remove all records?</source>
        <translation>Удалить все записи?</translation>
    </message>
    <message>
        <source>(*.csv);;(*.*)</source>
        <translation>(*.csv);;(*.*)</translation>
    </message>
</context>
<context>
    <name>icreditClass</name>
    <message>
        <source>icredit</source>
        <translation>icredit</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Файл:</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Фильтр:</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Регулярное выражение</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Новый</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>Load file</source>
        <translation>Загрузить файл</translation>
    </message>
    <message>
        <source>Edit list</source>
        <translation>Редактировать список</translation>
    </message>
    <message>
        <source>Export to ZURUZ</source>
        <translation>Экспорт в АПМДЗ</translation>
    </message>
    <message>
        <source>Import from ZURUZ</source>
        <translation>Импорт из АПМДЗ</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Clear Selection</source>
        <translation>Снять выделение</translation>
    </message>
    <message>
        <source>Select by filter</source>
        <translation>Выделить по шаблону</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Поставить на контроль</translation>
    </message>
    <message>
        <source>Uncontrol</source>
        <translation>Снять с контроля</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>Очистить список</translation>
    </message>
    <message>
        <source>Unload file</source>
        <translation>Выгрузить файл</translation>
    </message>
    <message>
        <source>Import from file</source>
        <translation>Импорт из файла</translation>
    </message>
    <message>
        <source>Export to file</source>
        <translation>Экспорт в файл</translation>
    </message>
    <message>
        <source>Reload parameters</source>
        <translation>Перечитать параметры</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Reload </source>
        <translation>Перечитать </translation>
    </message>
    <message>
        <source>Ctrl+F5</source>
        <translation>Ctrl+F5</translation>
    </message>
</context>
</TS>
