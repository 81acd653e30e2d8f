// icregs: builds and edits the registry list under integrity control and stores its location in
// the card.
#include "icregs_run.h"
#include "list_tool_start.h"
#include "message_catalogue.h"
#include "tool_exit_code.h"
#include "usage.h"

#include <iostream>

// Unlike icfiles, icregs leaves file-system redirection on and enables its privileges only when
// its list is built.
int main(int argc, char** argv) {
    setup_message_catalogue("icregs", argc > 0 ? argv[0] : "");
    if (!list_tool_may_run(argc, print_usage, std::cout))
        return TOOL_EXIT_NOT_ADMIN_OR_USAGE;
    IcregsRun run;
    run_arguments(run, argc, argv, std::cin, std::cout);
    return finish_run(run);
}
