// The C run-time start-up of a GUI program on the simulated PC: the start-up of every program
// (host_start.h: the arguments in the PC's ANSI code page, the user's language). A GUI program has
// no console: its standard streams and the host locale, which Qt's own file names follow, stay as
// the host gives them.
#include "host_start.h"

// Entered instead of main (the option --wrap=main of win32_gui_crt's users), once every static
// object is made, as for a console program.
extern "C" int __real_main(int argc, char** argv, char** envp);

extern "C" int __wrap_main(int argc, char** argv, char** envp) {
    start_program(argc, argv);
    return __real_main(argc, argv, envp);
}
