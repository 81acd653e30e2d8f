#include "tool_process.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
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
        lseek(fd_, 0, SEEK_SET);
    }
    ~StreamFile() {
        close(fd_);
        unlink(name_.c_str());
    }
    int fd() const { return fd_; }
    std::string content() const {
        std::ifstream in(name_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    int fd_;
    std::string name_;
};

} // namespace

ToolRun run_tool(const ToolInvocation& invocation) {
    StreamFile input(invocation.input);
    StreamFile out;
    StreamFile err;
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("can't start the tool");
    if (child == 0) {
        for (const auto& [name, value] : invocation.env)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(input.fd(), 0);
        dup2(out.fd(), 1);
        dup2(invocation.combine_outputs ? out.fd() : err.fd(), 2);
        std::vector<std::string> args = invocation.args;
        args.insert(args.begin(), invocation.argv0.empty() ? invocation.program : invocation.argv0);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(invocation.program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (invocation.combine_outputs)
        run.combined = out.content();
    else
        run.out = out.content();
    run.err = err.content();
    return run;
}

std::string crlf(const std::string& text) {
    std::string result;
    for (char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}
