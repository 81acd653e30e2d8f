/*
 * Describes the file list editor to the shared start-up: its name, its title, the privilege flag,
 * and callbacks that build an FMain, report its duplicated serials and open a list file.
 */
#include "editor_start.h"

#include "FMain.h"
#include "path_tests.h"

#include <QObject>

GuiProgram fileListEditor() {
    GuiProgram program;
    program.name = QStringLiteral("icfedit");
    program.title = QT_TRANSLATE_NOOP("QObject", "ZURUZ IC management tool for OS files");
    program.enablesPrivileges = true;
    program.makeWindow = [] { return std::make_unique<FMain>(); };
    program.duplicatedSerials = [](const QWidget& window) {
        return static_cast<const FMain&>(window).duplicatedSerials;
    };
    program.open = [](QWidget& window, const QStringList& arguments) {
        // Any argument count other than one, or a path that does not exist, leaves the window
        // without a list.
        if (arguments.size() != 1 || !pathExists(arguments.first()))
            return;
        auto& editor = static_cast<FMain&>(window);
        editor.listFile = arguments.first();
        editor.reopen();
    };
    return program;
}
