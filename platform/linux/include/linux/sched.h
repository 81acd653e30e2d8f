/* Tasks and the scheduler. Giving up the processor lets the simulated PC's
 * clock run on, so polling loops see time pass.
 */
#ifndef _LSIM_LINUX_SCHED_H
#define _LSIM_LINUX_SCHED_H

#ifdef __cplusplus
extern "C" {
#endif

struct task_struct;

#define TASK_RUNNING 0
#define TASK_INTERRUPTIBLE 1
#define TASK_UNINTERRUPTIBLE 2

#define MAX_SCHEDULE_TIMEOUT ((long)(~0UL >> 1))

struct task_struct *lsim_current(void);
#define current (lsim_current())

void schedule(void);
int cond_resched(void);
void yield(void);
long schedule_timeout(long timeout);
long schedule_timeout_interruptible(long timeout);
long schedule_timeout_uninterruptible(long timeout);
void set_current_state(long state);
int signal_pending(struct task_struct *task);

#ifdef __cplusplus
}
#endif

#endif
