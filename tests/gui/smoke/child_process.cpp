/*
 * These functions start and end the smoke run's child processes on Linux. The constructor forks
 * and execs with a given environment. ended reaps the child without blocking and caches its wait
 * status. waitUntil polls ended until a deadline, and stop sends SIGTERM, then SIGKILL after the
 * grace time. The destructor kills and reaps a child that still runs.
 */
#include "child_process.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers point into strings, so they stay valid only while strings lives. A null pointer
// ends the list.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

} // namespace

Deadline deadlineIn(std::chrono::seconds seconds) {
    return std::chrono::steady_clock::now() + seconds;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, int keepFd) {
    std::vector<char*> args = pointers(argv);
    std::vector<char*> env = pointers(environment);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the child exits with 127 instead of running
        // unwatched.
        if (getppid() != parent)
            _exit(127);
        // Inherited descriptors 3 to 1023 are closed, except keepFd.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (!ended()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> ChildProcess::ended() {
    int status = 0;
    // The status is cached, so a child reaped once is not passed to waitpid again.
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = status;
    return status_;
}

std::optional<int> ChildProcess::waitUntil(Deadline deadline) {
    // The child's end is polled in short steps: it owns no descriptor this process could wait on.
    while (!ended() && std::chrono::steady_clock::now() < deadline)
        poll(nullptr, 0, 20);
    return ended();
}

void ChildProcess::stop(std::chrono::seconds grace) {
    if (ended())
        return;
    kill(pid_, SIGTERM);
    if (!waitUntil(deadlineIn(grace))) {
        kill(pid_, SIGKILL);
        waitUntil(deadlineIn(grace));
    }
}
