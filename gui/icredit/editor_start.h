// The registry list editor's start: translators, the administrators check and the main window.
#ifndef ICREDIT_EDITOR_START_H
#define ICREDIT_EDITOR_START_H

#include <QStringList>

class QApplication;

// Runs the editor in application, opening the list file named by the one argument left after
// Qt took its own options; returns the exit code: -1 when refused, else the event loop's.
int runRegistryEditor(QApplication& application, const QStringList& arguments);

#endif
