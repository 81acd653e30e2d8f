// Interrupt lines of the kernel stand-in: handlers per line, shared-line rules and delivery.
//
// One handler pass runs at a time (as if one processor took every interrupt), with local
// interrupts masked on the delivering thread. A line raised on a thread that masks interrupts is
// remembered and served when that thread unmasks them. A level-triggered line still asserted
// after a pass in which some handler claimed it is served again, up to a bound that stands for
// the kernel disabling a screaming line.
#include <linux/errno.h>
#include <linux/interrupt.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "debug_checks.hpp"
#include "faults_internal.hpp"
#include "irq_internal.hpp"
#include "lsim/irq_host.h"
#include "task_internal.hpp"

namespace {

struct irq_action {
    irq_handler_t handler;
    unsigned long flags;
    void* dev_id;
};

struct irq_line {
    std::vector<irq_action> actions;
    int (*level)(void*) = nullptr;
    void* level_ctx = nullptr;
    unsigned long handled = 0;
    unsigned long unhandled = 0;
};

constexpr int max_passes_per_raise = 64;

std::mutex table_mutex;
std::recursive_mutex delivery_mutex;
std::map<unsigned int, irq_line> lines;
std::set<unsigned int> pending;

bool run_pass(unsigned int irq) {
    std::vector<irq_action> actions;
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        actions = lines[irq].actions;
    }
    bool claimed = false;
    for (const irq_action& a : actions)
        claimed |= a.handler(static_cast<int>(irq), a.dev_id) == IRQ_HANDLED;
    std::lock_guard<std::mutex> lock(table_mutex);
    irq_line& line = lines[irq];
    ++(claimed ? line.handled : line.unhandled);
    return claimed;
}

bool still_asserted(unsigned int irq) {
    std::lock_guard<std::mutex> lock(table_mutex);
    const irq_line& line = lines[irq];
    return line.level && line.level(line.level_ctx);
}

// The handlers run in interrupt context on the raising thread: the task that was running is
// interrupted, and may not sleep until they return.
void deliver(unsigned int irq) {
    std::lock_guard<std::recursive_mutex> serial(delivery_mutex);
    unsigned long flags = lsim_local_irq_save();
    ++lsim::this_task().hardirq_depth;
    for (int pass = 0; pass < max_passes_per_raise; ++pass) {
        if (!run_pass(irq) || !still_asserted(irq))
            break;
    }
    --lsim::this_task().hardirq_depth;
    local_irq_restore(flags);
}

} // namespace

namespace lsim {

void raise_irq(unsigned int irq) {
    if (local_irqs_disabled()) {
        std::lock_guard<std::mutex> lock(table_mutex);
        pending.insert(irq);
        return;
    }
    deliver(irq);
}

void deliver_pending_irqs() {
    for (;;) {
        unsigned int irq;
        {
            std::lock_guard<std::mutex> lock(table_mutex);
            if (pending.empty())
                return;
            irq = *pending.begin();
            pending.erase(pending.begin());
        }
        deliver(irq);
    }
}

void set_irq_level_source(unsigned int irq, int (*level)(void*), void* ctx) {
    std::lock_guard<std::mutex> lock(table_mutex);
    lines[irq].level = level;
    lines[irq].level_ctx = ctx;
}

void clear_irq_level_source(unsigned int irq) {
    set_irq_level_source(irq, nullptr, nullptr);
}

} // namespace lsim

extern "C" {

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char*,
                void* dev_id) {
    lsim::assert_may_sleep("request_irq");
    if (int err = lsim::take_fault(lsim::fault::request_irq))
        return err;
    if (!handler)
        return -EINVAL;
    std::lock_guard<std::mutex> lock(table_mutex);
    irq_line& line = lines[irq];
    bool shareable = std::all_of(line.actions.begin(), line.actions.end(),
                                 [](const irq_action& a) { return a.flags & IRQF_SHARED; });
    if (!line.actions.empty() && (!(flags & IRQF_SHARED) || !shareable))
        return -EBUSY;
    if ((flags & IRQF_SHARED) && !dev_id)
        return -EINVAL;
    line.actions.push_back({handler, flags, dev_id});
    return 0;
}

void free_irq(unsigned int irq, void* dev_id) {
    lsim::assert_may_sleep("free_irq");
    std::lock_guard<std::recursive_mutex> serial(delivery_mutex); // no pass of this line runs
    std::lock_guard<std::mutex> lock(table_mutex);
    auto& actions = lines[irq].actions;
    auto it = std::find_if(actions.begin(), actions.end(),
                           [&](const irq_action& a) { return a.dev_id == dev_id; });
    if (it != actions.end())
        actions.erase(it);
}

void lsim_raise_irq(unsigned int irq) {
    lsim::raise_irq(irq);
}

int lsim_irq_handler_count(unsigned int irq) {
    std::lock_guard<std::mutex> lock(table_mutex);
    auto it = lines.find(irq);
    return it == lines.end() ? 0 : static_cast<int>(it->second.actions.size());
}

unsigned long lsim_irq_handled(unsigned int irq) {
    std::lock_guard<std::mutex> lock(table_mutex);
    return lines[irq].handled;
}

unsigned long lsim_irq_unhandled(unsigned int irq) {
    std::lock_guard<std::mutex> lock(table_mutex);
    return lines[irq].unhandled;
}

int lsim_request_foreign_irq(unsigned int irq, void* dev_id) {
    return request_irq(
        irq, [](int, void*) { return IRQ_NONE; }, IRQF_SHARED, "foreign", dev_id);
}

} // extern "C"
