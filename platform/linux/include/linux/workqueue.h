/* Work queues: deferred work run by kernel worker threads. An ordered queue has one worker and
 * runs its items one at a time in the order queued; the system queue has several workers, so
 * its items may run at the same time as each other and in any order. A work item never runs on
 * two workers at once: queued again while it runs, it runs once more afterwards. */
#ifndef LINUX_WORKQUEUE_H
#define LINUX_WORKQUEUE_H

#include <linux/types.h>

struct work_struct;
typedef void (*work_func_t)(struct work_struct* work);

struct work_struct {
    work_func_t func;
    int lsim_state; /* the stand-in's: queued and running marks */
};

#define __WORK_INITIALIZER(n, f)                                                                   \
    { (f), 0 }
#define DECLARE_WORK(n, f) struct work_struct n = __WORK_INITIALIZER(n, f)
#define INIT_WORK(w, f)                                                                            \
    do {                                                                                           \
        (w)->func = (f);                                                                           \
        (w)->lsim_state = 0;                                                                       \
    } while (0)

struct workqueue_struct;

#define WQ_UNBOUND (1 << 1)
#define WQ_MEM_RECLAIM (1 << 3)
#define __WQ_ORDERED (1 << 17)

#ifdef __cplusplus
extern "C" {
#endif

struct workqueue_struct* lsim_system_wq(void);
#define system_wq (lsim_system_wq())

/* NULL when memory is short. max_active bounds the workers (0: the default). */
struct workqueue_struct* alloc_workqueue(const char* fmt, unsigned int flags, int max_active, ...);
/* Runs what is queued, then ends the workers. */
void destroy_workqueue(struct workqueue_struct* wq);
/* False when the item was already queued (and not yet running). Callable from any context. */
bool queue_work(struct workqueue_struct* wq, struct work_struct* work);
/* Waits until everything queued before the call has run. */
void flush_workqueue(struct workqueue_struct* wq);

#ifdef __cplusplus
}
#endif

#define alloc_ordered_workqueue(fmt, flags, ...)                                                   \
    alloc_workqueue(fmt, WQ_UNBOUND | __WQ_ORDERED | (flags), 1, ##__VA_ARGS__)
#define create_singlethread_workqueue(name) alloc_ordered_workqueue("%s", WQ_MEM_RECLAIM, name)

static inline bool schedule_work(struct work_struct* work) {
    return queue_work(system_wq, work);
}

static inline void flush_scheduled_work(void) {
    flush_workqueue(system_wq);
}

#endif
