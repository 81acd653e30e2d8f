/* The rule breakers of faulty_driver.c. */
#ifndef FAULTY_DRIVER_H
#define FAULTY_DRIVER_H

#include <linux/types.h>

struct pci_dev;

#ifdef __cplusplus
extern "C" {
#endif

void faulty_msleep_under_spin_lock(void);
void faulty_down_with_irqs_saved(void);
void faulty_gfp_kernel_under_spin_lock(void);
void faulty_copy_to_user_under_spin_lock(void __user* to);
void faulty_wait_under_spin_lock(void);
void faulty_schedule_in_interrupt(unsigned int irq);
void faulty_copy_in_interrupt(unsigned int irq);
u8 faulty_read_user_pointer(const void __user* from);
void faulty_unlock_of_a_free_lock(void);
void faulty_lock_taken_twice(void);
void faulty_restore_out_of_order(void);
void faulty_restore_of_made_up_flags(void);
u16 faulty_read_bar_before_enable(struct pci_dev* dev);
u16 faulty_read_unrequested_ports(struct pci_dev* dev);
u32 faulty_read_unrequested_window(struct pci_dev* dev);
/* Enabled, requested, mapped: the first word of BAR0 and of the BAR2 window. */
int faulty_bar_reads_done_right(struct pci_dev* dev, u16* port_word, u32* window_word);

/* Atomic allocation and a busy delay under a lock, a copy and a sleep after it. */
void faulty_atomic_work_done_right(void __user* to);

#ifdef __cplusplus
}
#endif

#endif
