/* Spin locks. The irqsave forms also hold off interrupt delivery on this thread, as disabling
 * local interrupts does: an interrupt raised meanwhile is delivered when the last one is
 * restored. The kernel's lock debugging is on: a task that takes a lock it holds, releases one
 * it does not hold, restores flags out of order or sleeps while holding a lock is stopped.
 */
#ifndef LINUX_SPINLOCK_H
#define LINUX_SPINLOCK_H

struct task_struct;

typedef struct spinlock {
    int locked;
    struct task_struct* owner;
} spinlock_t;

#define __SPIN_LOCK_UNLOCKED(name)                                                                 \
    { 0, 0 }
#define DEFINE_SPINLOCK(name) spinlock_t name = __SPIN_LOCK_UNLOCKED(name)

#ifdef __cplusplus
extern "C" {
#endif

void spin_lock_init(spinlock_t* lock);
void spin_lock(spinlock_t* lock);
void spin_unlock(spinlock_t* lock);
unsigned long lsim_spin_lock_irqsave(spinlock_t* lock);
void spin_unlock_irqrestore(spinlock_t* lock, unsigned long flags);

/* Local interrupt masking, counted per thread. */
unsigned long lsim_local_irq_save(void);
void local_irq_restore(unsigned long flags);

#ifdef __cplusplus
}
#endif

#define spin_lock_irqsave(lock, flags)                                                             \
    do {                                                                                           \
        (flags) = lsim_spin_lock_irqsave(lock);                                                    \
    } while (0)
#define local_irq_save(flags)                                                                      \
    do {                                                                                           \
        (flags) = lsim_local_irq_save();                                                           \
    } while (0)

#endif
