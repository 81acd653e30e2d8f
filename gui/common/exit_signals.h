// Ending a GUI program from outside (SIGTERM, SIGINT, SIGHUP) ends its event loop, so that it
// leaves as it does when its window closes: what it made for itself (its temporary files, its
// tool children) goes with it.
#ifndef EXIT_SIGNALS_H
#define EXIT_SIGNALS_H

class QCoreApplication;

// From now on each of the three signals ends every event loop of the application with the exit
// code 128 + the signal's number. The handlers only write the signal's number to a pipe, which
// the event loop reads.
void quitOnExitSignals(QCoreApplication& application);

#endif
