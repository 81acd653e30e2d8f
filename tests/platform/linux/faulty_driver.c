// SPDX-License-Identifier: GPL-2.0
/*
 * A driver that breaks the kernel's rules, one function a fault, for the
 * kernel stand-in's debugging checks to catch; and the same work done right,
 * which they let pass.
 */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/pci.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "faulty_driver.h"
#include "lsim/irq_host.h"

// Shared by every fault. irq_work is the step that faulty_handler runs inside the interrupt.
static DEFINE_SPINLOCK(faulty_lock);
static DEFINE_SEMAPHORE(faulty_sem);
static DECLARE_WAIT_QUEUE_HEAD(faulty_queue);
static void (*irq_work)(void);
static char faulty_byte;

// msleep sleeps while the spin lock holds the task in atomic context.
void faulty_msleep_under_spin_lock(void) {
    spin_lock(&faulty_lock);
    msleep(1);
    spin_unlock(&faulty_lock);
}

// down may sleep; taking the lock with irqsave also disables interrupts, which the report shows as
// irqs_disabled(): 1.
void faulty_down_with_irqs_saved(void) {
    unsigned long flags;

    spin_lock_irqsave(&faulty_lock, flags);
    down(&faulty_sem);
    up(&faulty_sem);
    spin_unlock_irqrestore(&faulty_lock, flags);
}

// A GFP_KERNEL allocation may sleep, so making it under a spin lock is reported.
void faulty_gfp_kernel_under_spin_lock(void) {
    spin_lock(&faulty_lock);
    kfree(kmalloc(8, GFP_KERNEL));
    spin_unlock(&faulty_lock);
}

void faulty_copy_to_user_under_spin_lock(void __user* to) {
    spin_lock(&faulty_lock);
    if (copy_to_user(to, &faulty_byte, 1))
        faulty_byte = 0;
    spin_unlock(&faulty_lock);
}

// A wait of even 1 jiffy would sleep under the spin lock.
void faulty_wait_under_spin_lock(void) {
    spin_lock(&faulty_lock);
    if (wait_event_interruptible_timeout(faulty_queue, faulty_byte == 0, 1) < 0)
        faulty_byte = 1;
    spin_unlock(&faulty_lock);
}

static irqreturn_t faulty_handler(int irq, void* dev_id) {
    irq_work();
    return IRQ_HANDLED;
}

static void sleep_a_tick(void) {
    schedule();
}

static void copy_from_nowhere(void) {
    if (copy_from_user(&faulty_byte, (const void __user*)&faulty_byte, 1))
        faulty_byte = 0;
}

// irq_work is set before the line is requested, so the handler finds its step when lsim_raise_irq
// delivers it. The line is freed only if the request succeeded, using &irq_work as the dev_id.
static void run_in_interrupt(unsigned int irq, void (*work)(void)) {
    irq_work = work;
    if (request_irq(irq, faulty_handler, 0, "faulty", &irq_work) == 0) {
        lsim_raise_irq(irq);
        free_irq(irq, &irq_work);
    }
}

void faulty_schedule_in_interrupt(unsigned int irq) {
    run_in_interrupt(irq, sleep_a_tick);
}

void faulty_copy_in_interrupt(unsigned int irq) {
    run_in_interrupt(irq, copy_from_nowhere);
}

// Dereferences the user address directly instead of going through copy_from_user.
u8 faulty_read_user_pointer(const void __user* from) {
    return *(const volatile u8*)from;
}

void faulty_unlock_of_a_free_lock(void) {
    spin_unlock(&faulty_lock);
}

// The second spin_lock on a lock this path already holds is reported as recursion.
void faulty_lock_taken_twice(void) {
    spin_lock(&faulty_lock);
    spin_lock(&faulty_lock);
}

// Restores the outer flags while the inner save is still open, breaking the nesting order.
void faulty_restore_out_of_order(void) {
    unsigned long outer, inner;

    local_irq_save(outer);
    local_irq_save(inner);
    local_irq_restore(outer);
    local_irq_restore(inner);
}

// 0 was not returned by any save.
void faulty_restore_of_made_up_flags(void) {
    unsigned long flags;

    local_irq_save(flags);
    local_irq_restore(0);
}

// The same kinds of work done by the rules: a GFP_ATOMIC allocation and a busy-waiting udelay
// under the irqsave lock, with the user copy and msleep only after the unlock.
void faulty_atomic_work_done_right(void __user* to) {
    unsigned long flags;
    u8* buf;

    spin_lock_irqsave(&faulty_lock, flags);
    buf = kmalloc(1, GFP_ATOMIC);
    udelay(10);
    spin_unlock_irqrestore(&faulty_lock, flags);
    if (buf && copy_to_user(to, buf, 1) == 0)
        faulty_byte = buf[0];
    kfree(buf);
    msleep(1);
}

// Reads BAR 0 while the device is still disabled.
u16 faulty_read_bar_before_enable(struct pci_dev* dev) {
    return inw(pci_resource_start(dev, 0));
}

// The device is enabled, but its port range was never requested.
u16 faulty_read_unrequested_ports(struct pci_dev* dev) {
    if (pci_enable_device(dev))
        return 0;
    return inw(pci_resource_start(dev, 0));
}

// BAR 2 is mapped and read without request_mem_region.
u32 faulty_read_unrequested_window(struct pci_dev* dev) {
    void __iomem* window;

    if (pci_enable_device(dev))
        return 0;
    window = ioremap_nocache(pci_resource_start(dev, 2), pci_resource_len(dev, 2));
    return window ? ioread32(window) : 0;
}

// Steps run in order: enable, claim the ports, claim the memory, map, read, unmap. The gotos then
// release in reverse order, so a failed step undoes only what came before it. ret stays -EBUSY
// unless the mapping succeeds.
int faulty_bar_reads_done_right(struct pci_dev* dev, u16* port_word, u32* window_word) {
    resource_size_t ports = pci_resource_start(dev, 0);
    resource_size_t mem = pci_resource_start(dev, 2);
    resource_size_t mem_len = pci_resource_len(dev, 2);
    void __iomem* window;
    int ret = -EBUSY;

    if (pci_enable_device(dev))
        return -ENODEV;
    if (!request_region(ports, pci_resource_len(dev, 0), "faulty"))
        goto disable;
    if (!request_mem_region(mem, mem_len, "faulty"))
        goto release_ports;
    window = ioremap_nocache(mem, mem_len);
    if (window) {
        *port_word = inw(ports);
        *window_word = ioread32(window);
        iounmap(window);
        ret = 0;
    }
    release_mem_region(mem, mem_len);
release_ports:
    release_region(ports, pci_resource_len(dev, 0));
disable:
    pci_disable_device(dev);
    return ret;
}
