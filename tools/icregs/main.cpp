// icregs: builds and edits the registry list under integrity control and stores its location in
// the card.
#include "icregs_run.h"
#include "message_catalogue.h"
#include "messages.h"
#include "privileges.h"
#include "tool_exit_code.h"
#include "usage.h"

#include <iostream>

int main(int argc, char** argv) {
    setup_message_catalogue("icregs", argc > 0 ? argv[0] : "");
    if (!is_user_admin()) {
        std::cout << message(
                         "Error: you should have administrator's privileges to run this program.")
                  << std::endl;
        return TOOL_EXIT_NOT_ADMIN_OR_USAGE;
    }
    if (argc < 2) {
        print_usage(std::cout);
        return TOOL_EXIT_NOT_ADMIN_OR_USAGE;
    }
    IcregsRun run;
    run_arguments(run, argc, argv, std::cin, std::cout);
    return finish_run(run);
}
