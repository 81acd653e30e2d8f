<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>FEditList</name>
    <message>
        <source>File list</source>
        <translation>Список файлов</translation>
    </message>
    <message>
        <source>File number</source>
        <translation>Номер файла</translation>
    </message>
    <message>
        <source>Filesystem UUID/device</source>
        <translation>UUID файловой системы/устройство</translation>
    </message>
    <message>
        <source>File path inside FS</source>
        <translation>Путь к файлу в ФС</translation>
    </message>
    <message>
        <source>FS type</source>
        <translation>Тип ФС</translation>
    </message>
    <message>
        <source>Filter by &quot;File path inside FS&quot;:</source>
        <translation>Фильтр по &quot;Путь к файлу в ФС&quot;:</translation>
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
        <source>ZURUZ IC management tool for OS files</source>
        <translation>Утилита АПМДЗ для управления КЦ файлов ОС</translation>
    </message>
    <message>
        <source>Do you want to delete selected records?</source>
        <translation>Удалить выбранные записи?</translation>
    </message>
</context>
<context>
    <name>FMain</name>
    <message>
        <source>ICFEdit editor</source>
        <translation>Редактор ICFEdit</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Файл:</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Путь</translation>
    </message>
    <message>
        <source>Mount point</source>
        <translation>Точка монтирования</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Charset</source>
        <translation>Кодировка</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Name:Stream</source>
        <translation>Имя:Поток</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Modification time</source>
        <translation>Время изменения</translation>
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
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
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
        <source>Import from ZURUZ</source>
        <translation>Импорт из АПМДЗ</translation>
    </message>
    <message>
        <source>Export to ZURUZ</source>
        <translation>Экспорт в АПМДЗ</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>Clear selection</source>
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
        <source>Edit list</source>
        <translation>Редактировать список</translation>
    </message>
    <message>
        <source>Show as icons</source>
        <translation>В виде значков</translation>
    </message>
    <message>
        <source>Show as list</source>
        <translation>В виде списка</translation>
    </message>
    <message>
        <source>Show as detailed list</source>
        <translation>В виде подробного списка</translation>
    </message>
    <message>
        <source>Reload file list</source>
        <translation>Перезагрузить список файлов</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Reload FS list</source>
        <translation>Перезагрузить список ФС</translation>
    </message>
    <message>
        <source>Ctrl+F5</source>
        <translation>Ctrl+F5</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Export to file</source>
        <translation>Экспорт в файл</translation>
    </message>
    <message>
        <source>Import from file</source>
        <translation>Импорт из файла</translation>
    </message>
    <message>
        <source>Show NTFS streams</source>
        <translation>Показывать NTFS-потоки</translation>
    </message>
    <message>
        <source>ZURUZ IC management tool for OS files</source>
        <translation>Утилита АПМДЗ для управления КЦ файлов ОС</translation>
    </message>
    <message>
        <source>ZURUZ IC management tool for OS files </source>
        <translation>Утилита АПМДЗ для управления КЦ файлов ОС </translation>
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
        <source>CP866</source>
        <translation>CP866</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>There are unsaved changes. Save?</source>
        <translation>Есть несохранённые изменения. Сохранить?</translation>
    </message>
    <message>
        <source>&lt;b&gt;ZURUZ IC management tool for OS files&lt;/b&gt;&lt;br&gt;Version </source>
        <translation>&lt;b&gt;Утилита АПМДЗ для управления КЦ файлов ОС&lt;/b&gt;&lt;br&gt;Версия </translation>
    </message>
    <message>
        <source>(*.csv);;(*)</source>
        <translation>(*.csv);;(*)</translation>
    </message>
    <message>
        <source>(*.fdb);;(*)</source>
        <translation>(*.fdb);;(*)</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>There are unsaved changes. Save before export?</source>
        <translation>Есть несохранённые изменения. Сохранить перед экспортом?</translation>
    </message>
    <message>
        <source>There are unsaved changes. Save before import?</source>
        <translation>Есть несохранённые изменения. Сохранить перед импортом?</translation>
    </message>
    <message>
        <source>There are unsaved changes. Save before open?</source>
        <translation>Есть несохранённые изменения. Сохранить перед открытием?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>files.csv</source>
        <translation>files.csv</translation>
    </message>
    <message>
        <source>files.fdb</source>
        <translation>files.fdb</translation>
    </message>
    <message>
        <source>controlled</source>
        <translation>на контроле</translation>
    </message>
    <message>
        <source>uncontrolled</source>
        <translation>без контроля</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Шаблон</translation>
    </message>
    <message>
        <source>Enter filename mask</source>
        <translation>Введите шаблон имени файла</translation>
    </message>
    <message>
        <source>The files list has been modified.</source>
        <translation>Список файлов был изменён.</translation>
    </message>
    <message>
        <source>Do you want to save your changes?</source>
        <translation>Сохранить изменения?</translation>
    </message>
    <message>
        <source>File &apos;%1&apos; doesn&apos;t exist. Create?</source>
        <translation>Файл &apos;%1&apos; не существует. Создать?</translation>
    </message>
    <message>
        <source>Select &apos;*.fdb&apos; file for export them to ZURUZ.</source>
        <translation>Выберите файл &apos;*.fdb&apos; для экспорта в АПМДЗ.</translation>
    </message>
    <message>
        <source>Do you relly want export file &quot;%1&quot; in ZURUZ?</source>
        <translation>Вы действительно хотите экспортировать файл &quot;%1&quot; в АПМДЗ?</translation>
    </message>
    <message>
        <source>File %1 was successfully exported</source>
        <translation>Файл %1 успешно экспортирован</translation>
    </message>
    <message>
        <source>Next files was deleted from FS or are on unmounted volumes</source>
        <translation>Следующие файлы были удалены из ФС или расположены на размонтированных томах</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>ZURUZ IC management tool for OS files</source>
        <translation>Утилита АПМДЗ для управления КЦ файлов ОС</translation>
    </message>
    <message>
        <source>ZURUZ tool to manage IC for OS files</source>
        <translation>Утилита АПМДЗ для управления КЦ файлов ОС</translation>
    </message>
    <message>
        <source>Error: volumes with duplicated SN detected</source>
        <translation>Ошибка: обнаружены тома с одинаковыми серийными номерами</translation>
    </message>
    <message>
        <source>controlled</source>
        <translation>на контроле</translation>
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
        <source>Error: unable to copy &apos;%1&apos; to &apos;%2&apos;.</source>
        <translation>Ошибка: невозможно скопировать &apos;%1&apos; в &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>Operation completed successfully.</source>
        <translation>Операция успешно завершена.</translation>
    </message>
    <message>
        <source>Operation completed successfully</source>
        <translation>Операция успешно завершена</translation>
    </message>
    <message>
        <source>Operation has ended with errors.</source>
        <translation>Операция завершилась с ошибками.</translation>
    </message>
    <message>
        <source>Error: can&apos;t open file.</source>
        <translation>Ошибка: невозможно открыть файл.</translation>
    </message>
    <message>
        <source>Error: invalid file format.</source>
        <translation>Ошибка: неверный формат файла.</translation>
    </message>
    <message>
        <source>Error read file</source>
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
        <source>Internal error. Restart application</source>
        <translation>Внутренняя ошибка. Перезапустите приложение</translation>
    </message>
    <message>
        <source>Invalid output</source>
        <translation>Некорректный вывод</translation>
    </message>
</context>
</TS>
