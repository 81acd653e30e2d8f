#pragma once

#include <ostream>

// The usage text through the message catalogue, then one line end.
void print_usage(std::ostream& out);
