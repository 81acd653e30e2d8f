/* What a test sees of the simulated kernel's sleepers: the tasks blocked in a wait queue or on a
 * semaphore. A test waits for its sleeper to arrive before it wakes or signals it, as it waits
 * for vclock_sleepers on the held clock. */
#ifndef LSIM_WAIT_HOST_H
#define LSIM_WAIT_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

unsigned lsim_blocked_tasks(void);

#ifdef __cplusplus
}
#endif

#endif
