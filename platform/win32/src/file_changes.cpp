#include "file_changes.hpp"

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win32 {

namespace {

// Everything that can make a file of the folder read differently, and the folder's own end.
constexpr uint32_t FOLDER_CHANGES = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR;
constexpr int NOT_OPENED = -1;
constexpr int REFUSED = -2;

struct Watch {
    std::mutex lock;
    int descriptor = NOT_OPENED;
    // Changed under the lock; read without it by the signalled thread while nothing is pending.
    std::atomic<uint64_t> changes{0};
    std::map<std::string, int> folders; // watched folder -> its watch
    // Set in a child made by fork, which shares the parent's notifications: reading them there
    // would hide them from the parent.
    bool forked = false;
};

// The kernel's notice that the descriptor has something to read: a signal to the one thread that
// opened it, whose calls then skip the read (a system call each) while no notice came. A notice
// is handled before that thread goes on from the system call during which it came: a change made
// by this thread, or by another process that this thread learnt of through the kernel (a wait, a
// pipe, a lock), is noticed before this thread's next call. Other threads read at each call. A
// change that another thread of this process writes with file calls of its own reaches this
// thread as a signal that can come after a hand-over through memory alone: the stand-in's own
// writes (the mount table) therefore also set the notice themselves (note_file_change).
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the notice");
std::atomic<bool> notice_pending{true};
thread_local bool signalled_here = false;

void on_notice(int) {
    notice_pending.store(true);
}

// Asks the kernel to signal the calling thread of everything the descriptor gets to read. Only
// where the program leaves SIGIO to its default and this thread does not block it: a program's
// own use of the signal stays its own. SIGIO itself, not a queued real-time signal: notices that
// come together are one, and no queue can overflow. SA_RESTART keeps the thread's waits in reads,
// writes and child waits going; its other waits (poll, nanosleep) end early as on any signal.
void signal_this_thread(int descriptor) {
    struct sigaction current = {};
    sigset_t blocked;
    if (sigaction(SIGIO, nullptr, &current) != 0 ||
        !(current.sa_handler == SIG_DFL || current.sa_handler == on_notice) ||
        (current.sa_flags & SA_SIGINFO) || pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 ||
        sigismember(&blocked, SIGIO))
        return;
    struct sigaction notice = {};
    notice.sa_handler = on_notice;
    sigemptyset(&notice.sa_mask);
    notice.sa_flags = SA_RESTART;
    const f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(syscall(SYS_gettid))};
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || sigaction(SIGIO, &notice, nullptr) != 0 ||
        fcntl(descriptor, F_SETOWN_EX, &owner) != 0 ||
        fcntl(descriptor, F_SETFL, flags | O_ASYNC) != 0)
        return;
    notice_pending = true;
    signalled_here = true;
}

Watch& watch() {
    static Watch* instance = [] {
        auto* made = new Watch;
        // The child only marks the watch: it mostly runs another program at once, and every page
        // it wrote would first be copied from the parent's. Its one thread is not signalled of
        // the parent's descriptor.
        pthread_atfork([] { watch().lock.lock(); }, [] { watch().lock.unlock(); },
                       [] {
                           watch().forked = true;
                           signalled_here = false;
                           watch().lock.unlock();
                       });
        return made;
    }();
    return *instance;
}

// A forked child starts a watch of its own, with every count it was given outdated.
void leave_parents_watch(Watch& w) {
    if (!w.forked)
        return;
    if (w.descriptor >= 0)
        ::close(w.descriptor);
    w.descriptor = NOT_OPENED;
    w.folders.clear();
    ++w.changes;
    w.forked = false;
}

// A watch whose folder went (removed, moved away) watches nothing at that path any more.
void drop_watch(Watch& w, int watch_descriptor) {
    for (auto folder = w.folders.begin(); folder != w.folders.end();)
        folder = folder->second == watch_descriptor ? w.folders.erase(folder) : std::next(folder);
}

void read_pending(Watch& w) {
    if (w.descriptor < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t size = ::read(w.descriptor, buffer, sizeof buffer);
        if (size <= 0)
            return;
        ++w.changes;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_MOVE_SELF)
                inotify_rm_watch(w.descriptor, event->wd);
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                drop_watch(w, event->wd);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

uint64_t watch_file(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    Watch& w = watch();
    std::lock_guard<std::mutex> hold(w.lock);
    leave_parents_watch(w);
    if (w.descriptor == NOT_OPENED) {
        w.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w.descriptor < 0)
            w.descriptor = REFUSED;
        else
            signal_this_thread(w.descriptor);
    }
    if (w.descriptor == REFUSED)
        return UNWATCHED_FILE;
    read_pending(w);
    if (!w.folders.count(folder)) {
        const int added = inotify_add_watch(w.descriptor, folder.c_str(), FOLDER_CHANGES);
        if (added < 0)
            return UNWATCHED_FILE;
        w.folders[folder] = added;
    }
    return w.changes;
}

uint64_t file_changes() {
    Watch& w = watch();
    if (signalled_here && !notice_pending)
        return w.changes;
    std::lock_guard<std::mutex> hold(w.lock);
    leave_parents_watch(w);
    // Taken back before the read: a change after it comes with a notice of its own.
    if (signalled_here)
        notice_pending = false;
    read_pending(w);
    return w.changes;
}

void note_file_change() {
    notice_pending = true;
}

} // namespace win32
