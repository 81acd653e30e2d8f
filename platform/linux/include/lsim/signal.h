/* Signals as interruptible waits see them, one pending flag per task (thread). While a signal
 * is pending for a task, an interruptible wait of that task that would block gives up (one
 * already blocked wakes and gives up), and signal_pending() is true for it, until the test
 * clears it.
 */
#ifndef LSIM_SIGNAL_H
#define LSIM_SIGNAL_H

#ifdef __cplusplus
extern "C" {
#endif

struct task_struct;

/* The calling task's signal. */
void lsim_set_signal_pending(int pending);
int lsim_signal_is_pending(void);

/* Another task's: a test signals a task it has seen block (its `current`). */
void lsim_set_task_signal_pending(struct task_struct* task, int pending);

#ifdef __cplusplus
}
#endif

#endif
