// Work queues: each queue has its own worker threads (tasks of the stand-in), one for an
// ordered queue. All queues share one lock and condition, so a test can wait for every queue
// to fall idle at once.
#include <linux/workqueue.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "debug_checks.hpp"
#include "faults_internal.hpp"
#include "lsim/work_host.h"
#include "task_internal.hpp"
#include "work_internal.hpp"

// queued is in FIFO order. running counts the items this queue's workers are executing now.
// stopping, set by destroy_workqueue, lets workers exit once nothing is queued.
struct workqueue_struct {
    std::string name;
    std::deque<struct work_struct*> queued;
    unsigned running = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
};

namespace {

// Bit of lsim_state: set while the item sits in a queue, cleared when a worker takes it.
constexpr int kQueued = 1;
constexpr int kSystemWorkers = 4;

struct Works {
    std::mutex lock;
    std::condition_variable changed;
    std::set<workqueue_struct*> queues;
    // Shared by all queues, so an item that is still running is not started again on any queue
    // until that run ends.
    std::multiset<const struct work_struct*> running; // on any queue
};

// Never destroyed: workers of the system queue may still wait on it when the process ends.
Works& works() {
    static Works* w = new Works;
    return *w;
}

// Set only on worker threads and null elsewhere; wait_idle uses it to tell a worker apart.
thread_local workqueue_struct* this_worker_of = nullptr;

// Idle means nothing is waiting and no worker is inside a work function.
bool idle(const workqueue_struct* wq) {
    return wq->queued.empty() && wq->running == 0;
}

// With the lock held: the first queued item that no worker runs now.
std::deque<struct work_struct*>::iterator runnable(workqueue_struct* wq) {
    Works& w = works();
    // An item still running is skipped, so later items may start ahead of it.
    return std::find_if(wq->queued.begin(), wq->queued.end(),
                        [&](const struct work_struct* item) { return !w.running.count(item); });
}

void run_worker(workqueue_struct* wq) {
    this_worker_of = wq;
    Works& w = works();
    std::unique_lock<std::mutex> guard(w.lock);
    for (;;) {
        // Wakes for runnable work, or when the queue is stopping with nothing queued. While
        // stopping, items still queued run first.
        w.changed.wait(guard, [&] {
            return (wq->stopping && wq->queued.empty()) || runnable(wq) != wq->queued.end();
        });
        auto it = runnable(wq);
        // Reached only when stopping with an empty queue: the worker thread ends.
        if (it == wq->queued.end())
            return;
        struct work_struct* item = *it;
        wq->queued.erase(it);
        // The bit is cleared before the item runs, so the item can be queued again during its own
        // run. That new entry waits in runnable until the run ends.
        item->lsim_state &= ~kQueued;
        w.running.insert(item);
        ++wq->running;
        work_func_t func = item->func;
        // The work function runs without the lock, so it can queue work or wait.
        guard.unlock();
        func(item);
        // Checked after every item, so a leak of atomic state is caught at the item that caused
        // it.
        if (lsim::in_atomic_context())
            lsim::kernel_bug("workqueue: " + wq->name +
                             " work item left a spin lock held or interrupts disabled");
        guard.lock();
        // The item may be gone by now (a work function may free it): only its address is used.
        w.running.erase(w.running.find(item));
        --wq->running;
        // Wakes workers whose skipped item is now runnable, and waiters in wait_idle and
        // wait_for_work.
        w.changed.notify_all();
    }
}

workqueue_struct* make_queue(const std::string& name, int workers) {
    auto* wq = new workqueue_struct;
    wq->name = name;
    {
        std::lock_guard<std::mutex> guard(works().lock);
        works().queues.insert(wq);
    }
    for (int i = 0; i < workers; ++i)
        wq->workers.emplace_back(run_worker, wq);
    return wq;
}

void wait_idle(const char* call, workqueue_struct* only) {
    lsim::assert_may_sleep(call);
    // A worker waiting for its own queue, or for all queues, counts itself as running and so would
    // never see idle.
    if (this_worker_of && (!only || this_worker_of == only))
        lsim::kernel_bug(std::string(call) + " from a work item of the queue it waits for: " +
                         "it would wait for itself");
    Works& w = works();
    std::unique_lock<std::mutex> guard(w.lock);
    w.changed.wait(guard, [&] {
        if (only)
            return idle(only);
        // Every registered queue must be idle, the system queue included.
        return std::all_of(w.queues.begin(), w.queues.end(), idle);
    });
}

} // namespace

namespace lsim {

void wait_for_work(const std::function<bool()>& done, const std::string& what) {
    assert_may_sleep("wait_for_work");
    Works& w = works();
    std::unique_lock<std::mutex> guard(w.lock);
    w.changed.wait(guard,
                   [&] { return done() || std::all_of(w.queues.begin(), w.queues.end(), idle); });
    // Checked again because the wake may have come from every queue falling idle, not from done().
    if (!done())
        kernel_bug(what + ", and no work is left that could");
}

void work_changed() {
    Works& w = works();
    { std::lock_guard<std::mutex> guard(w.lock); }
    w.changed.notify_all();
}

} // namespace lsim

extern "C" {

struct workqueue_struct* lsim_system_wq(void) {
    // Created on the first call, through static initialisation that runs only once; it is never
    // destroyed.
    static workqueue_struct* system = make_queue("events", kSystemWorkers);
    return system;
}

struct workqueue_struct* alloc_workqueue(const char* fmt, unsigned int flags, int max_active, ...) {
    if (lsim::take_fault(lsim::fault::alloc_workqueue))
        return nullptr;
    char name[64];
    va_list args;
    va_start(args, max_active);
    std::vsnprintf(name, sizeof name, fmt, args);
    va_end(args);
    // An ordered queue gets one worker. Otherwise it gets max_active workers, or 4 when max_active
    // is 0 or less: flags 0 with max_active 0 gives 4.
    int workers = (flags & __WQ_ORDERED) ? 1 : (max_active > 0 ? max_active : kSystemWorkers);
    return make_queue(name, workers);
}

void destroy_workqueue(struct workqueue_struct* wq) {
    // Waits until the queue is idle before marking it stopping; queue_work on it afterwards is a
    // BUG.
    wait_idle("destroy_workqueue", wq);
    {
        std::lock_guard<std::mutex> guard(works().lock);
        wq->stopping = true;
        works().changed.notify_all();
    }
    // Joined outside the lock, because workers need the lock to see stopping and exit.
    for (std::thread& t : wq->workers)
        t.join();
    {
        std::lock_guard<std::mutex> guard(works().lock);
        works().queues.erase(wq);
    }
    delete wq;
}

bool queue_work(struct workqueue_struct* wq, struct work_struct* work) {
    Works& w = works();
    std::lock_guard<std::mutex> guard(w.lock);
    if (wq->stopping)
        lsim::kernel_bug("queue_work on the destroyed workqueue " + wq->name);
    // An item already waiting is not queued twice. An item that is running but not queued can be
    // queued again.
    if (work->lsim_state & kQueued)
        return false;
    work->lsim_state |= kQueued;
    wq->queued.push_back(work);
    w.changed.notify_all();
    return true;
}

void flush_workqueue(struct workqueue_struct* wq) {
    wait_idle("flush_workqueue", wq);
}

void lsim_flush_all_work(void) {
    wait_idle("lsim_flush_all_work", nullptr);
}

int lsim_workqueues_alive(void) {
    workqueue_struct* system = lsim_system_wq();
    std::lock_guard<std::mutex> guard(works().lock);
    // Counts every queue except the system one. The call creates the system queue if it does not
    // exist yet.
    return static_cast<int>(works().queues.size()) - (works().queues.count(system) ? 1 : 0);
}

} // extern "C"
