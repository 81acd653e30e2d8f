// The start of the file list editor, from the application object to the end of its event loop.
#ifndef ICFEDIT_EDITOR_START_H
#define ICFEDIT_EDITOR_START_H

#include <QStringList>

class QApplication;

// Loads the translations, checks the account and the volumes, shows the main window (opening the
// list file named by the one argument) and runs the event loop; -1 when the editor refuses to run.
int runEditor(QApplication& application, const QStringList& arguments);

#endif
