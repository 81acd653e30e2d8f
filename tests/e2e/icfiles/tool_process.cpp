/*
 * Runs console tools as child processes whose standard input, output and error are temporary
 * files, and collects their exit status and output text. A RunningTool fills the input file and
 * builds argv and the environment before forking; the child only redirects its streams and execs.
 * finish waits for the child, then reads the output files by name. run_tool runs one tool to its
 * end; run_tools_together starts every tool before it waits for any. crlf gives expected texts the
 * line ends the tools write.
 */
#include "tool_process.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A temporary file that the child reads or writes as one of its standard streams.
class StreamFile {
public:
    explicit StreamFile(const std::string& content = "") {
        char name[] = "/tmp/tavrel-e2e-XXXXXX";
        fd_ = mkstemp(name);
        if (fd_ < 0)
            throw std::runtime_error("can't create a temporary file");
        name_ = name;
        if (!content.empty() &&
            write(fd_, content.data(), content.size()) != ssize_t(content.size()))
            throw std::runtime_error("can't write the tool's input");
        // Rewound so the child, which shares this descriptor's offset through dup2, reads the
        // input from its first byte.
        lseek(fd_, 0, SEEK_SET);
    }
    // The file goes when its RunningTool is destroyed, after finish has read it.
    ~StreamFile() {
        close(fd_);
        unlink(name_.c_str());
    }
    int fd() const { return fd_; }
    std::string content() const {
        // Opened by name, so it reads from the start whatever offset the child left on the shared
        // descriptor.
        std::ifstream in(name_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    int fd_;
    std::string name_;
};

// The child's environment: the test's own with the invocation's changes.
std::vector<std::string> child_environment(const ToolInvocation& invocation) {
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string setting = *entry;
        const size_t equals = setting.find('=');
        // Entries without '=' are dropped.
        if (equals != std::string::npos)
            env[setting.substr(0, equals)] = setting.substr(equals + 1);
    }
    // Removals come before additions, so a name in both lists ends up set to the env value.
    for (const std::string& name : invocation.unset_env)
        env.erase(name);
    for (const auto& [name, value] : invocation.env)
        env[name] = value;
    std::vector<std::string> settings;
    for (const auto& [name, value] : env)
        settings.push_back(name + "=" + value);
    return settings;
}

// The pointers stay valid only while the strings vector lives and isn't changed. The final null
// ends the list, as execve needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// One tool under way: its streams and its process.
class RunningTool {
public:
    explicit RunningTool(const ToolInvocation& invocation)
        : invocation_(invocation), input_(invocation.input) {
        // Everything the child needs is made before the fork: the child only execs.
        std::vector<std::string> args = invocation.args;
        // An empty argv0 makes the program's own path the first argument.
        args.insert(args.begin(), invocation.argv0.empty() ? invocation.program : invocation.argv0);
        std::vector<std::string> env = child_environment(invocation);
        std::vector<char*> argv = pointers(args);
        std::vector<char*> envp = pointers(env);
        child_ = fork();
        if (child_ < 0)
            throw std::runtime_error("can't start the tool");
        if (child_ == 0) {
            dup2(input_.fd(), 0);
            dup2(out_.fd(), 1);
            // With combined outputs, both streams share one file and one offset, so their writes
            // interleave in the order they happen.
            dup2(invocation.combine_outputs ? out_.fd() : err_.fd(), 2);
            execve(invocation.program.c_str(), argv.data(), envp.data());
            // Reached only if execve fails: the child ends with 127 without running the parent's
            // destructors or exit handlers.
            _exit(127);
        }
    }

    ToolRun finish() {
        int status = 0;
        waitpid(child_, &status, 0);
        ToolRun run;
        // A tool killed by a signal shows as the shell shows it: 128 and the signal's number.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // With combined outputs, out stays empty and err is read from a file nothing wrote to.
        if (invocation_.combine_outputs)
            run.combined = out_.content();
        else
            run.out = out_.content();
        run.err = err_.content();
        return run;
    }

private:
    // A reference: the invocation must outlive this object, as the caller's argument and the
    // vector's elements do in both run functions.
    const ToolInvocation& invocation_;
    StreamFile input_;
    StreamFile out_;
    StreamFile err_;
    pid_t child_ = -1;
};

} // namespace

ToolRun run_tool(const ToolInvocation& invocation) {
    return RunningTool(invocation).finish();
}

// The results come in the same order as the invocations.
std::vector<ToolRun> run_tools_together(const std::vector<ToolInvocation>& invocations) {
    std::vector<std::unique_ptr<RunningTool>> running;
    for (const ToolInvocation& invocation : invocations)
        running.push_back(std::make_unique<RunningTool>(invocation));
    std::vector<ToolRun> runs;
    for (auto& tool : running)
        runs.push_back(tool->finish());
    return runs;
}

std::string crlf(const std::string& text) {
    std::string result;
    for (char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}
