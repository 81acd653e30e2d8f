// A value formed once for the PC the process uses, such as the PC itself or folders taken from
// its configuration. Nearly every call asks for one, from any thread, so once formed it is
// handed out without a lock; forming and dropping it (when the process state is reset) take
// the lock.
#ifndef WIN32_PC_CACHE_HPP
#define WIN32_PC_CACHE_HPP

#include <atomic>
#include <memory>
#include <mutex>

namespace win32 {

template <typename T> class PcCache {
public:
    template <typename Make> const T& get(Make make) {
        if (const T* value = ready_.load(std::memory_order_acquire))
            return *value;
        std::lock_guard<std::mutex> hold(mutex_);
        if (!owned_)
            owned_ = std::make_unique<const T>(make());
        ready_.store(owned_.get(), std::memory_order_release);
        return *owned_;
    }

    void reset() {
        std::lock_guard<std::mutex> hold(mutex_);
        ready_.store(nullptr, std::memory_order_release);
        owned_.reset();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<const T> owned_;
    std::atomic<const T*> ready_{nullptr};
};

} // namespace win32

#endif
