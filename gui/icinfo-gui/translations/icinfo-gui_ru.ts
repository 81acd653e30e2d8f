<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CentralWidget</name>
    <message>
        <source>Elements</source>
        <translation>Элементы</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Свойства</translation>
    </message>
    <message>
        <source>Loading main log. Wait, please...</source>
        <translation>Загрузка основного журнала. Подождите, пожалуйста...</translation>
    </message>
    <message>
        <source>Loading integrity log. Wait, please...</source>
        <translation>Загрузка журнала контроля целостности. Подождите, пожалуйста...</translation>
    </message>
    <message>
        <source>Loading information about user. Wait, please...</source>
        <translation>Загрузка сведений о пользователе. Подождите, пожалуйста...</translation>
    </message>
    <message>
        <source>Loading information about ANP. Wait, please...</source>
        <translation>Загрузка сведений об АНП. Подождите, пожалуйста...</translation>
    </message>
    <message>
        <source>Loading information about device. Wait, please...</source>
        <translation>Загрузка сведений об устройстве. Подождите, пожалуйста...</translation>
    </message>
    <message>
        <source>Loading information about users. Wait, please...</source>
        <translation>Загрузка сведений о пользователях. Подождите, пожалуйста...</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Print</source>
        <translation>Печать</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Выход</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Exit the application</source>
        <translation>Выйти из программы</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Обновить</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Reload data</source>
        <translation>Обновить данные</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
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
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Print Document</source>
        <translation>Печать документа</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Версия</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Error while starting icinfo</source>
        <translation>Ошибка при запуске icinfo</translation>
    </message>
    <message>
        <source>ZURUZ service information</source>
        <translation>Служебная информация ZURUZ</translation>
    </message>
    <message>
        <source>Main device log</source>
        <translation>Основной журнал устройства</translation>
    </message>
    <message>
        <source>Integrity control device log</source>
        <translation>Журнал контроля целостности устройства</translation>
    </message>
    <message>
        <source>Who</source>
        <translation>Текущий пользователь</translation>
    </message>
    <message>
        <source>Key info</source>
        <translation>Сведения об АНП</translation>
    </message>
    <message>
        <source>Device information</source>
        <translation>Сведения об устройстве</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Пользователи</translation>
    </message>
</context>
<context>
    <name>TpmDeviceWidget</name>
    <message>
        <source>Parameter</source>
        <translation>Параметр</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Device serial number</source>
        <translation>Серийный номер устройства</translation>
    </message>
    <message>
        <source>Device production time</source>
        <translation>Время изготовления устройства</translation>
    </message>
    <message>
        <source>Device production date</source>
        <translation>Дата изготовления устройства</translation>
    </message>
    <message>
        <source>Device installation time</source>
        <translation>Время установки устройства</translation>
    </message>
    <message>
        <source>Device installation date</source>
        <translation>Дата установки устройства</translation>
    </message>
    <message>
        <source>Device status</source>
        <translation>Состояние устройства</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>Идентификатор устройства</translation>
    </message>
    <message>
        <source>Device information</source>
        <translation>Сведения об устройстве</translation>
    </message>
</context>
<context>
    <name>TpmKeyInfoWidget</name>
    <message>
        <source>Data</source>
        <translation>Данные</translation>
    </message>
    <message>
        <source>Key info</source>
        <translation>Сведения об АНП</translation>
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
<context>
    <name>TpmUserWidget</name>
    <message>
        <source>Parameter</source>
        <translation>Параметр</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>AUM ID</source>
        <translation>Идентификатор АНП</translation>
    </message>
    <message>
        <source>Initialization Date</source>
        <translation>Дата инициализации</translation>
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
        <source>User role</source>
        <translation>Роль пользователя</translation>
    </message>
    <message>
        <source>Password expiry (days)</source>
        <translation>Срок действия пароля (дни)</translation>
    </message>
    <message>
        <source>Password expiry (count)</source>
        <translation>Срок действия пароля (входы)</translation>
    </message>
    <message>
        <source>IK expiry (days)</source>
        <translation>Срок действия УИП (дни)</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
</context>
<context>
    <name>TpmUsersWidget</name>
    <message>
        <source>Users</source>
        <translation>Пользователи</translation>
    </message>
    <message>
        <source>AUM ID</source>
        <translation>Идентификатор АНП</translation>
    </message>
    <message>
        <source>Initialization Date</source>
        <translation>Дата инициализации</translation>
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
        <source>User role</source>
        <translation>Роль пользователя</translation>
    </message>
    <message>
        <source>Password expiry (days)</source>
        <translation>Срок действия пароля (дни)</translation>
    </message>
    <message>
        <source>Password expiry (count)</source>
        <translation>Срок действия пароля (входы)</translation>
    </message>
    <message>
        <source>IK expiry (days)</source>
        <translation>Срок действия УИП (дни)</translation>
    </message>
</context>
<context>
    <name>TpmWhoWidget</name>
    <message>
        <source>Parameter</source>
        <translation>Параметр</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Blocked flag</source>
        <translation>Блокирован</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>Администратор</translation>
    </message>
    <message>
        <source>Change password permission</source>
        <translation>Разрешена смена пароля</translation>
    </message>
    <message>
        <source>Autologon enabled</source>
        <translation>Разрешен сквозной вход</translation>
    </message>
    <message>
        <source>Flags</source>
        <translation>Флаги</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>да</translation>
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
        <source>Successful logins</source>
        <translation>Успешные входы</translation>
    </message>
    <message>
        <source>Failed logins</source>
        <translation>Неуспешные входы</translation>
    </message>
    <message>
        <source>no</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>Who</source>
        <translation>Текущий пользователь</translation>
    </message>
</context>
</TS>
