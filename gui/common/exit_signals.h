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

// The exit code of the first of those signals that reached the program (128 + its number); 0
// while none did.
int receivedExitSignal();

// Runs the application's event loop, unless one of the signals came already (while a box showed
// before the loop ran, say): then its exit code at once, so that one signal ends the program. After
// a signal, no event loop that starts later runs (a box shown on the way out closes at once).
int runUnlessSignalled(QCoreApplication& application);

#endif
