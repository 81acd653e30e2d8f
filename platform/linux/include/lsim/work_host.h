/* Deferred work as a test waits for it. */
#ifndef LSIM_WORK_HOST_H
#define LSIM_WORK_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Waits until no work queue has an item queued or running: what a card change started has
 * run to its end. */
void lsim_flush_all_work(void);
/* Work queues made by the module and not yet destroyed (the system queue not counted). */
int lsim_workqueues_alive(void);

#ifdef __cplusplus
}
#endif

#endif
