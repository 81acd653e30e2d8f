// Where icinfo writes: its reports and nearly all messages to out, the one log range error to err.
#ifndef ICINFO_CONSOLE_H
#define ICINFO_CONSOLE_H

#include <ostream>

struct Console {
    std::ostream& out;
    std::ostream& err;
};

#endif
