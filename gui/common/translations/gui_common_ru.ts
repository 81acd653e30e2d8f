<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>FilesListDialog</name>
    <message>
        <source> and will be deleted from controlled list on next changes save.</source>
        <translation>и будут удалены из списка контролируемых файлов при сохранении изменений.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Show details</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>Hide details</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>Files list</source>
        <translation>Список файлов</translation>
    </message>
</context>
<context>
    <name>ListSession</name>
    <message>
        <source>%1 ended with code %2 and did not save the list</source>
        <translation>%1 завершилась с кодом %2 и не сохранила список</translation>
    </message>
    <message>
        <source>%1 was stopped before it saved the list</source>
        <translation>%1 остановлена до сохранения списка</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Error: can&apos;t retrieve some privileges.</source>
        <translation>Ошибка: ошибка получения необходимых привилегий.</translation>
    </message>
    <message>
        <source>Error: you should have administrator&apos;s privileges to run the program.</source>
        <translation>Ошибка: вы должны обладать правами администратора для запуска данной программы.</translation>
    </message>
    <message>
        <source>Error: volumes with duplicated SN detected. The application will be closed.</source>
        <translation>Ошибка: обнаружены тома с одинаковыми серийными номерами. Дальнейшая работа программы невозможна.</translation>
    </message>
    <message>
        <source>%1 needs a display: set DISPLAY to an X server&apos;s display, or start it with scripts/run-%1.sh, which starts one of its own.</source>
        <translation>Программе %1 нужен дисплей: укажите в DISPLAY дисплей X-сервера или запустите её сценарием scripts/run-%1.sh, который запустит собственный.</translation>
    </message>
    <message>
        <source>Invalid file format</source>
        <translation>Ошибка: файл имеет неверный формат.</translation>
    </message>
    <message>
        <source>Unable to start</source>
        <translation>Невозможно запустить</translation>
    </message>
</context>
<context>
    <name>ToolSession</name>
    <message>
        <source>%1 ended without answering</source>
        <translation>%1 завершился, не ответив</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 s</source>
        <translation>%1 не ответил за %2 с</translation>
    </message>
</context>
<context>
    <name>dialogs</name>
    <message>
        <source>&quot;%1&quot; is not on a drive of this computer. Choose a place on one of its drives: %2</source>
        <translation>«%1» не находится ни на одном диске этого компьютера. Выберите место на одном из его дисков: %2</translation>
    </message>
</context>
</TS>
