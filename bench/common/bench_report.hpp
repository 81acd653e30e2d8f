// One line a figure: what was measured, the figure, and the goal it is held to.
#pragma once

#include <string>

namespace bench {

// Prints "what: figure (goal: goal) ok|MISSED" and keeps the outcome for exit_status.
void report(const std::string& what, const std::string& figure, const std::string& goal, bool met);
// Prints a figure that has no goal of its own (an input to a goal's ratio).
void note(const std::string& what, const std::string& figure);
// A figure as text: "12.3 us per record", with the given number of decimals.
std::string figure(double value, const std::string& unit, int decimals = 2);
// 0 when every goal reported so far was met, 1 otherwise.
int exit_status();

} // namespace bench
