// Processes that the smoke run starts: each ends with the run, however the run ends.
#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineIn(std::chrono::seconds seconds);

class ChildProcess {
public:
    // Starts argv (argv[0] a path) with environment, the file descriptor keepFd (if not -1)
    // left open in the child. The child is killed when this process dies.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 int keepFd = -1);
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The wait status once the child has ended, without waiting.
    std::optional<int> ended();
    // The wait status, or nothing if the child still runs at the deadline.
    std::optional<int> waitUntil(Deadline deadline);
    // Ends the child: SIGTERM, then SIGKILL if it has not ended within the grace time.
    void stop(std::chrono::seconds grace);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

#endif
