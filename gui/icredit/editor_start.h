// The registry list editor's start: translators, the administrators check and the main window.
#ifndef ICREDIT_EDITOR_START_H
#define ICREDIT_EDITOR_START_H

class QApplication;

// Runs the editor in application; returns the exit code: -1 when refused, else the event
// loop's.
int runRegistryEditor(QApplication& application);

#endif
