/* Counting semaphores. A task waiting in down_interruptible gives up with
 * -EINTR when a signal is pending for it (see lsim/signal.h).
 */
#ifndef _LSIM_LINUX_SEMAPHORE_H
#define _LSIM_LINUX_SEMAPHORE_H

#ifdef __cplusplus
extern "C" {
#endif

struct semaphore {
	unsigned int count;
};

#define __SEMAPHORE_INITIALIZER(name, n) \
	{                                \
		.count = (n)             \
	}
#define DEFINE_SEMAPHORE(name) \
	struct semaphore name = __SEMAPHORE_INITIALIZER(name, 1)

void sema_init(struct semaphore *sem, int val);
void down(struct semaphore *sem);
int down_interruptible(struct semaphore *sem);
int down_trylock(struct semaphore *sem);
void up(struct semaphore *sem);

#ifdef __cplusplus
}
#endif

#endif
