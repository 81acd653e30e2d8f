// The checks both list tools make before they look at their options.
#pragma once

#include <ostream>

// Whether the command line may be carried out: the user is an administrator and gave at least
// one argument. When not, the administrator message or the usage has gone to out.
bool list_tool_may_run(int argc, void (*print_usage)(std::ostream&), std::ostream& out);
