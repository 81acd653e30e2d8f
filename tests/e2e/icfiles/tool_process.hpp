// Runs a console tool as its own process on a simulated PC, the way an administrator or the file
// list editor does: arguments, bytes on standard input, and what comes back.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ToolRun {
    std::string out;      // standard output
    std::string err;      // standard error
    std::string combined; // both as one reader sees them, for runs with combine_outputs
    int status = -1;      // the exit status, 0 to 255
};

struct ToolInvocation {
    std::string program;                    // host path of the executable
    std::string argv0;                      // the name the program is started under
    std::vector<std::string> args;          // arguments behind the program name
    std::string input;                      // bytes on standard input
    std::map<std::string, std::string> env; // added to the test's environment
    bool combine_outputs = false;           // standard error goes where standard output goes
    std::vector<std::string> unset_env;     // taken out of the test's environment
};

ToolRun run_tool(const ToolInvocation& invocation);
// Starts every tool before waiting for any, so that they run at the same time.
std::vector<ToolRun> run_tools_together(const std::vector<ToolInvocation>& invocations);

// What a reader of a tool's text streams gets for a text with "\n" line ends.
std::string crlf(const std::string& text);
