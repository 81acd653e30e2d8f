/*
 * Keeps log listings from running while a count moves the logs' read positions. LogPositionsMove
 * counts running and started moves under one mutex; listUnmoved waits until none is running, runs
 * the listing, and repeats it if a move ran or started meanwhile.
 */
#include "log_positions.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace viewer {
namespace {

// How often a listing that waits for a move looks at its cancel flag.
const std::chrono::milliseconds cancelCheck(50);

std::mutex movesMutex;
std::condition_variable movesEnded;
int movesRunning = 0;
std::uint64_t movesStarted = 0;

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

} // namespace

LogPositionsMove::LogPositionsMove() {
    const std::lock_guard<std::mutex> lock(movesMutex);
    ++movesRunning;
    ++movesStarted;
}

LogPositionsMove::~LogPositionsMove() {
    {
        const std::lock_guard<std::mutex> lock(movesMutex);
        --movesRunning;
    }
    // Notified after unlocking, so woken listings can take the mutex at once.
    movesEnded.notify_all();
}

void listUnmoved(const std::function<void()>& listing, const std::atomic<bool>* cancel) {
    for (;;) {
        std::uint64_t startedBefore = 0;
        {
            std::unique_lock<std::mutex> lock(movesMutex);
            while (movesRunning > 0 && !cancelled(cancel))
                movesEnded.wait_for(lock, cancelCheck);
            startedBefore = movesStarted;
        }
        listing();
        const std::lock_guard<std::mutex> lock(movesMutex);
        if ((movesRunning == 0 && movesStarted == startedBefore) || cancelled(cancel))
            return;
    }
}

} // namespace viewer
