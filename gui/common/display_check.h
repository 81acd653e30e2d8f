// Whether a GUI program can open its windows at all. Qt's X platform, started without a display,
// aborts the program with advice that does not fit; the program's start-up asks first and says
// itself what is missing.
#ifndef DISPLAY_CHECK_H
#define DISPLAY_CHECK_H

// Whether Qt, given this command line and the environment, has only the X platform to start on
// (its "-platform" option, else QT_QPA_PLATFORM, else the X platform by default) while the
// environment names no display: neither DISPLAY nor WAYLAND_DISPLAY is set.
bool displayMissing(int argc, char** argv);

#endif
