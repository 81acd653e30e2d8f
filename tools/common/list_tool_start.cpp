/*
 * Decides whether a list tool may start: it reports an error without administrator rights, prints
 * usage when argc is below 2, and otherwise returns true.
 */
#include "list_tool_start.h"

#include "messages.h"
#include "privileges.h"

bool list_tool_may_run(int argc, void (*print_usage)(std::ostream&), std::ostream& out) {
    if (!is_user_admin()) {
        out << message("Error: you should have administrator's privileges to run this program.")
            << std::endl;
        return false;
    }
    if (argc < 2) {
        print_usage(out);
        return false;
    }
    return true;
}
