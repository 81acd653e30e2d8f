/*
 * Describes the viewer to the shared start-up: its name, its translatable title, its privilege
 * enabling and a factory for its main window.
 */
#include "viewer_start.h"

#include "MainWindow.h"

#include <QObject>

GuiProgram deviceInformationViewer() {
    GuiProgram program;
    program.name = QStringLiteral("icinfo-gui");
    program.title = QT_TRANSLATE_NOOP("QObject", "ZURUZ service information");
    program.enablesPrivileges = true;
    program.makeWindow = [] { return std::make_unique<MainWindow>(); };
    return program;
}
