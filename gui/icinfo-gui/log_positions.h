// The card keeps one read position per log, and icinfo's record counts seek both logs to their
// ends: a count that runs while a log page is listed cuts that listing short. The counts run in
// the GUI thread, which never waits for a log's loader; so a count never waits, and a page whose
// listing met a count is listed again.
#ifndef ICINFO_GUI_LOG_POSITIONS_H
#define ICINFO_GUI_LOG_POSITIONS_H

#include <atomic>
#include <functional>

namespace viewer {

// Held while a run moves the logs' read positions; taking it never waits.
class LogPositionsMove {
public:
    LogPositionsMove();
    ~LogPositionsMove();
    LogPositionsMove(const LogPositionsMove&) = delete;
    LogPositionsMove& operator=(const LogPositionsMove&) = delete;
};

// Runs a listing of a log once no move runs, and again as long as a move came while it ran; a
// set cancel ends the wait and the repeats.
void listUnmoved(const std::function<void()>& listing, const std::atomic<bool>* cancel);

} // namespace viewer

#endif
