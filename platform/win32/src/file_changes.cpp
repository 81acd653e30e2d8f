#include "file_changes.hpp"

#include <map>
#include <mutex>

#include <pthread.h>
#include <sys/inotify.h>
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
    uint64_t changes = 0;
    std::map<std::string, int> folders; // watched folder -> its watch
    // Set in a child made by fork, which shares the parent's notifications: reading them there
    // would hide them from the parent.
    bool forked = false;
};

Watch& watch() {
    static Watch* instance = [] {
        auto* made = new Watch;
        // The child only marks the watch: it mostly runs another program at once, and every page
        // it wrote would first be copied from the parent's.
        pthread_atfork([] { watch().lock.lock(); }, [] { watch().lock.unlock(); },
                       [] {
                           watch().forked = true;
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
    std::lock_guard<std::mutex> hold(w.lock);
    leave_parents_watch(w);
    read_pending(w);
    return w.changes;
}

} // namespace win32
