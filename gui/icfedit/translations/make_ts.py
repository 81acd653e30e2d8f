#!/usr/bin/env python3
"""Writes icfedit_ru.ts, the Russian translation of the file list editor, from the table below.
Run it in this folder after adding a text; lrelease compiles the result at build time."""
from xml.sax.saxutils import escape

RUSSIAN = {
    "QObject": {
        "ZURUZ IC management tool for OS files": "Утилита АПМДЗ для управления КЦ файлов ОС",
        "ZURUZ tool to manage IC for OS files": "Утилита АПМДЗ для управления КЦ файлов ОС",
        "Error: can't retrieve some privileges.": "Ошибка: ошибка получения необходимых привилегий.",
        "Error: you should have administrator's privileges to run the program.":
            "Ошибка: вы должны обладать правами администратора для запуска данной программы.",
        "Error: volumes with duplicated SN detected. The application will be closed.":
            "Ошибка: обнаружены тома с одинаковыми серийными номерами. Дальнейшая работа программы невозможна.",
        "Error: volumes with duplicated SN detected":
            "Ошибка: обнаружены тома с одинаковыми серийными номерами",
        "controlled": "на контроле",
        "Error: can't write to file.": "Ошибка: невозможно записать файл.",
        "Error: unable to overwrite '%1'.": "Ошибка: невозможно перезаписать '%1'.",
        "Error: unable to copy '%1' to '%2'.": "Ошибка: невозможно скопировать '%1' в '%2'.",
        "Operation completed successfully.": "Операция успешно завершена.",
        "Operation completed successfully": "Операция успешно завершена",
        "Operation has ended with errors.": "Операция завершилась с ошибками.",
        "Error: can't open file.": "Ошибка: невозможно открыть файл.",
        "Error: invalid file format.": "Ошибка: неверный формат файла.",
        # The list front end's texts.
        "Error read file": "Ошибка чтения файла",
        "Invalid file format": "Ошибка: файл имеет неверный формат.",
        "Unable to start": "Невозможно запустить",
        "Error while starting database initialization": "Ошибка при инициализации базы данных.",
        "Internal error. Restart application": "Внутренняя ошибка. Перезапустите приложение",
        "Invalid output": "Некорректный вывод",
        "icfiles ended with code %1": "icfiles завершилась с кодом %1",
    },
    "FMain": {
        "ICFEdit editor": "Редактор ICFEdit",
        "File:": "Файл:",
        "Path": "Путь",
        "Mount point": "Точка монтирования",
        "Type": "Тип",
        "Charset": "Кодировка",
        "SN": "Серийный номер",
        "State": "Состояние",
        "Name:Stream": "Имя:Поток",
        "Size": "Размер",
        "Modification time": "Время изменения",
        "Filter:": "Фильтр:",
        "Regular expression": "Регулярное выражение",
        "Clear": "Очистить",
        "&File": "&Файл",
        "&Edit": "&Правка",
        "&View": "&Вид",
        "&Help": "&Справка",
        "New": "Новый",
        "Ctrl+N": "Ctrl+N",
        "Open": "Открыть",
        "Ctrl+O": "Ctrl+O",
        "Save": "Сохранить",
        "Ctrl+S": "Ctrl+S",
        "Save as": "Сохранить как",
        "Import from ZURUZ": "Импорт из АПМДЗ",
        "Export to ZURUZ": "Экспорт в АПМДЗ",
        "Exit": "Выход",
        "Select all": "Выделить всё",
        "Ctrl+A": "Ctrl+A",
        "Clear selection": "Снять выделение",
        "Select by filter": "Выделить по шаблону",
        "Control": "Поставить на контроль",
        "Uncontrol": "Снять с контроля",
        "Edit list": "Редактировать список",
        "Show as icons": "В виде значков",
        "Show as list": "В виде списка",
        "Show as detailed list": "В виде подробного списка",
        "Reload file list": "Перезагрузить список файлов",
        "F5": "F5",
        "Reload FS list": "Перезагрузить список ФС",
        "Ctrl+F5": "Ctrl+F5",
        "&Contents": "Справка",
        "About": "О программе",
        "Export to file": "Экспорт в файл",
        "Import from file": "Импорт из файла",
        "Show NTFS streams": "Показывать NTFS-потоки",
        "ZURUZ IC management tool for OS files": "Утилита АПМДЗ для управления КЦ файлов ОС",
        "ZURUZ IC management tool for OS files ": "Утилита АПМДЗ для управления КЦ файлов ОС ",
        "Not modified": "Список не модифицирован",
        "Modified": "Список модифицирован",
        "%1          Number of records %2          %3": "%1          Количество записей: %2          %3",
        "CP866": "CP866",
        "N/A": "N/A",
        "There are unsaved changes. Save?": "Есть несохранённые изменения. Сохранить?",
        "<b>ZURUZ IC management tool for OS files</b><br>Version ":
            "<b>Утилита АПМДЗ для управления КЦ файлов ОС</b><br>Версия ",
        "(*.csv);;(*)": "(*.csv);;(*)",
        "(*.fdb);;(*)": "(*.fdb);;(*)",
        "Confirmation": "Подтверждение",
        "There are unsaved changes. Save before export?":
            "Есть несохранённые изменения. Сохранить перед экспортом?",
        "There are unsaved changes. Save before import?":
            "Есть несохранённые изменения. Сохранить перед импортом?",
        "There are unsaved changes. Save before open?":
            "Есть несохранённые изменения. Сохранить перед открытием?",
        "Save File": "Сохранить файл",
        "Open File": "Открыть файл",
        "files.csv": "files.csv",
        "files.fdb": "files.fdb",
        "controlled": "на контроле",
        "uncontrolled": "без контроля",
        "Mask": "Шаблон",
        "Enter filename mask": "Введите шаблон имени файла",
        "%1": "%1",
        "The files list has been modified.": "Список файлов был изменён.",
        "Do you want to save your changes?": "Сохранить изменения?",
        "File '%1' doesn't exist. Create?": "Файл '%1' не существует. Создать?",
        "Select '*.fdb' file for export them to ZURUZ.":
            "Выберите файл '*.fdb' для экспорта в АПМДЗ.",
        "Do you relly want export file \"%1\" in ZURUZ?":
            "Вы действительно хотите экспортировать файл \"%1\" в АПМДЗ?",
        "File %1 was successfully exported": "Файл %1 успешно экспортирован",
    },
    "FEditList": {
        "File list": "Список файлов",
        "File number": "Номер файла",
        "Filesystem UUID/device": "UUID файловой системы/устройство",
        "File path inside FS": "Путь к файлу в ФС",
        "FS type": "Тип ФС",
        "Filter by \"File path inside FS\":": "Фильтр по \"Путь к файлу в ФС\":",
        "Regular expression": "Регулярное выражение",
        "Clear": "Очистить",
        "Delete": "Удалить",
        "Close": "Закрыть",
        "ZURUZ IC management tool for OS files": "Утилита АПМДЗ для управления КЦ файлов ОС",
        "Do you want to delete selected records?": "Удалить выбранные записи?",
    },
}

assert not RUSSIAN["FMain"]["uncontrolled"].startswith(RUSSIAN["FMain"]["controlled"])

with open("icfedit_ru.ts", "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'
              '<TS version="2.1" language="ru_RU">\n')
    for context, texts in RUSSIAN.items():
        out.write(f"<context>\n    <name>{context}</name>\n")
        for source, translation in texts.items():
            out.write("    <message>\n"
                      f"        <source>{escape(source)}</source>\n"
                      f"        <translation>{escape(translation)}</translation>\n"
                      "    </message>\n")
        out.write("</context>\n")
    out.write("</TS>\n")
