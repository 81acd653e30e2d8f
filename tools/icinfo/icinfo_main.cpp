// icinfo: prints what the card knows (identification, current user, attached AUM, user database,
// both logs) as text or as semicolon-separated values.
#include <iostream>

#include "command_line.h"
#include "message_catalogue.h"

int main(int argc, char** argv) {
    setup_message_catalogue("icinfo", argc > 0 ? argv[0] : "");
    Console console{std::cout, std::cerr};
    return run_icinfo(argc, argv, console);
}
