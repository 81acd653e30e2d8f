// The card's timers on the virtual clock. A timer's function runs through the runner that the
// card hands in, so that it holds the card's lock like every register access does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace card_model {

class Timers {
public:
    using Runner = std::function<void(const std::function<void()>&)>;

    explicit Timers(Runner runner);
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Returns a handle, never 0.
    uint64_t start(uint64_t delay_ms, std::function<void()> fn) {
        return start_ns(delay_ms * 1000000, std::move(fn));
    }
    uint64_t start_ns(uint64_t delay_ns, std::function<void()> fn);
    // Stops the timer of the handle and zeroes the handle; a zero or spent handle is ignored.
    void cancel(uint64_t& handle);

private:
    struct Pending {
        uint64_t clock_id;
        std::function<void()> fn;
    };

    static void fire(void* key);
    void run(uint64_t handle);

    Runner runner_;
    std::map<uint64_t, Pending> pending_;
};

} // namespace card_model
