/* PCI binding of the card: driver registration and the shared interrupt
 * handler. */
#ifndef TVRL_PCI_H
#define TVRL_PCI_H

#include <linux/interrupt.h>
#include <linux/pci.h>

int tvrl_pci_init(void);
void tvrl_pci_exit(void);
irqreturn_t tvrl_irq_handler(int irq, void *dev_id);
/* 0, or the negative error of a failed read of the bridge's identifiers. */
int enable_pex811x_blind_prefetch(struct pci_dev *pdev);

#endif
