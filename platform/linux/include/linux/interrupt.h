/* Interrupt lines. Handlers on one line are all called, in the order they were requested, each
 * time the line's device raises it; a line is shared only when every handler asked for it. */
#ifndef LINUX_INTERRUPT_H
#define LINUX_INTERRUPT_H

#include <linux/spinlock.h>

typedef enum irqreturn {
    IRQ_NONE = 0,
    IRQ_HANDLED = 1,
} irqreturn_t;

typedef irqreturn_t (*irq_handler_t)(int irq, void* dev_id);

#define IRQF_SHARED 0x00000080UL

#ifdef __cplusplus
extern "C" {
#endif

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char* name,
                void* dev_id);
void free_irq(unsigned int irq, void* dev_id);

#ifdef __cplusplus
}
#endif

#endif
