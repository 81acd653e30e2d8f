/*
 * Describes the registry list editor to the shared start-up. It supplies a factory for its window,
 * a query of whether that window found duplicated serials, and an opener that loads a list file
 * only when exactly one argument is given.
 */
#include "editor_start.h"

#include "icredit.h"

#include <QObject>

GuiProgram registryListEditor() {
    GuiProgram program;
    program.name = QStringLiteral("icredit");
    program.title = QT_TRANSLATE_NOOP("QObject", "ZURUZ IC management tool for registry");
    program.enablesPrivileges = false;
    program.makeWindow = [] { return std::make_unique<icredit>(); };
    program.duplicatedSerials = [](const QWidget& window) {
        return static_cast<const icredit&>(window).mDuplicatedSerials;
    };
    program.open = [](QWidget& window, const QStringList& arguments) {
        if (arguments.size() == 1)
            static_cast<icredit&>(window).openFile(arguments.first());
    };
    return program;
}
