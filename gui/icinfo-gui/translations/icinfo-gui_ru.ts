<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>Error while starting icinfo</source>
        <translation>Ошибка при запуске icinfo</translation>
    </message>
</context>
<context>
    <name>TpmLogPrintDialog</name>
    <message>
        <source>Print all records</source>
        <translation>Печатать все записи</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ок</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>ZURUZ service information</source>
        <translation>Служебная информация ZURUZ</translation>
    </message>
    <message>
        <source>Print from:</source>
        <translation>Печатать с:</translation>
    </message>
    <message>
        <source>to:</source>
        <translation>по:</translation>
    </message>
    <message>
        <source>Invalid diapazon</source>
        <translation>Неверный диапазон</translation>
    </message>
</context>
<context>
    <name>TpmLogReader</name>
    <message>
        <source>Main device log</source>
        <translation>Основной журнал устройства</translation>
    </message>
    <message>
        <source>Integrity control device log</source>
        <translation>Журнал контроля целостности устройства</translation>
    </message>
    <message>
        <source>ZURUZ service information</source>
        <translation>Служебная информация ZURUZ</translation>
    </message>
    <message>
        <source>Not all records loaded.</source>
        <translation>Загружены не все записи.</translation>
    </message>
    <message>
        <source>Do you want to continue with print?</source>
        <translation>Продолжить печать?</translation>
    </message>
</context>
<context>
    <name>TpmLogTreeModel</name>
    <message>
        <source>Record number</source>
        <translation>Номер записи</translation>
    </message>
    <message>
        <source>Session ID</source>
        <translation>Номер сеанса</translation>
    </message>
    <message>
        <source>Record Date</source>
        <translation>Дата записи</translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation>Время записи</translation>
    </message>
    <message>
        <source>AUM ID</source>
        <translation>Идентификатор АНП</translation>
    </message>
    <message>
        <source>Last name</source>
        <translation>Фамилия</translation>
    </message>
    <message>
        <source>First name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Fathers name</source>
        <translation>Отчество</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Логин</translation>
    </message>
    <message>
        <source>Message text</source>
        <translation>Текст сообщения</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>Загрузка данных...</translation>
    </message>
</context>
<context>
    <name>TpmMainLogRecordWidget</name>
    <message>
        <source>Record number</source>
        <translation>Номер записи</translation>
    </message>
    <message>
        <source>Session ID</source>
        <translation>Номер сеанса</translation>
    </message>
    <message>
        <source>Record Date</source>
        <translation>Дата записи</translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation>Время записи</translation>
    </message>
    <message>
        <source>AUM ID</source>
        <translation>Идентификатор АНП</translation>
    </message>
    <message>
        <source>Last name</source>
        <translation>Фамилия</translation>
    </message>
    <message>
        <source>First name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Fathers name</source>
        <translation>Отчество</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Логин</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Сообщение</translation>
    </message>
</context>
</TS>
