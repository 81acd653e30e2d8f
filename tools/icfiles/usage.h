#pragma once

#include <ostream>

// The usage text, through the message catalogue, without a line end of its own.
void print_usage(std::ostream& out);
