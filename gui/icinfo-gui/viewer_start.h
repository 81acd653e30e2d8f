// The start of the device information viewer, from the application object to the end of its
// event loop.
#ifndef ICINFO_GUI_VIEWER_START_H
#define ICINFO_GUI_VIEWER_START_H

class QApplication;

// Loads the translations, checks the account, shows the main window and runs the event loop;
// -1 when the viewer refuses to run. The window lives until the loop has ended, so its pages
// keep their layout for the next run.
int runViewer(QApplication& application);

#endif
