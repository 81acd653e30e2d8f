/* Wait queues. An untimed wait sleeps until a wake-up or a signal; a timed wait lets virtual
 * time run in steps of 10 us until its condition holds, a signal arrives or the time is up, so
 * that it ends close to the interrupt that ended it, as a real waiter wakes at its wake-up.
 */
#ifndef LINUX_WAIT_H
#define LINUX_WAIT_H

#include <linux/errno.h>
#include <linux/jiffies.h>
#include <linux/sched.h>

typedef struct wait_queue_head {
    unsigned long generation;
} wait_queue_head_t;

#define __WAIT_QUEUE_HEAD_INITIALIZER(name)                                                        \
    { 0 }
#define DECLARE_WAIT_QUEUE_HEAD(name) wait_queue_head_t name = __WAIT_QUEUE_HEAD_INITIALIZER(name)

#ifdef __cplusplus
extern "C" {
#endif

void init_waitqueue_head(wait_queue_head_t* wq);
void __wake_up(wait_queue_head_t* wq);

/* Waiter side: read the generation before testing the condition, then block until it moves
 * (a wake-up) or a signal is pending; the tick variant sleeps one step of virtual time
 * instead. */
unsigned long lsim_wait_prepare(wait_queue_head_t* wq);
void lsim_wait_block(wait_queue_head_t* wq, unsigned long generation);
void lsim_wait_tick(void);
/* A timed wait starts here: it may sleep, even when its condition already holds. */
void lsim_timed_wait_begin(void);

#ifdef __cplusplus
}
#endif

#define wake_up(wq) __wake_up(wq)
#define wake_up_interruptible(wq) __wake_up(wq)
#define wake_up_all(wq) __wake_up(wq)
#define wake_up_interruptible_all(wq) __wake_up(wq)

#define wait_event_interruptible(wq, condition)                                                    \
    ({                                                                                             \
        int __ret = 0;                                                                             \
        for (;;) {                                                                                 \
            unsigned long __gen = lsim_wait_prepare(&(wq));                                        \
            if (condition)                                                                         \
                break;                                                                             \
            if (signal_pending(current)) {                                                         \
                __ret = -ERESTARTSYS;                                                              \
                break;                                                                             \
            }                                                                                      \
            lsim_wait_block(&(wq), __gen);                                                         \
        }                                                                                          \
        __ret;                                                                                     \
    })

/* Remaining jiffies (at least 1) once the condition holds, 0 on time-out, -ERESTARTSYS on a
 * signal. */
#define wait_event_interruptible_timeout(wq, condition, timeout)                                   \
    ({                                                                                             \
        unsigned long __end = jiffies + (timeout);                                                 \
        long __ret;                                                                                \
        lsim_timed_wait_begin();                                                                   \
        for (;;) {                                                                                 \
            if (condition) {                                                                       \
                long __left = (long)(__end - jiffies);                                             \
                __ret = __left > 0 ? __left : 1;                                                   \
                break;                                                                             \
            }                                                                                      \
            if (signal_pending(current)) {                                                         \
                __ret = -ERESTARTSYS;                                                              \
                break;                                                                             \
            }                                                                                      \
            if (time_after_eq(jiffies, __end)) {                                                   \
                __ret = 0;                                                                         \
                break;                                                                             \
            }                                                                                      \
            lsim_wait_tick();                                                                      \
        }                                                                                          \
        __ret;                                                                                     \
    })

#endif
