// icfiles: builds and edits the file list under integrity control and stores its location in
// the card.
#include "icfiles_run.h"
#include "list_tool_start.h"
#include "message_catalogue.h"
#include "privileges.h"
#include "tool_exit_code.h"
#include "usage.h"
#include "wow64.h"

#include <iostream>

int main(int argc, char** argv) {
    setup_message_catalogue("icfiles", argc > 0 ? argv[0] : "");
    disable_wow64_fs_redirection();
    enable_backup_restore_privileges();
    if (!list_tool_may_run(argc, print_usage, std::cout))
        return TOOL_EXIT_NOT_ADMIN_OR_USAGE;
    IcfilesRun run;
    run_arguments(run, argc, argv, std::cin, std::cout);
    return finish_run(run);
}
