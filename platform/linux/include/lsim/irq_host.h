/* Interrupt lines seen from a test. */
#ifndef LSIM_IRQ_HOST_H
#define LSIM_IRQ_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Raises the line once, as its device would. */
void lsim_raise_irq(unsigned int irq);
/* Handlers requested on the line now. */
int lsim_irq_handler_count(unsigned int irq);
/* Handler passes in which some handler claimed the interrupt, and passes in which none did. */
unsigned long lsim_irq_handled(unsigned int irq);
unsigned long lsim_irq_unhandled(unsigned int irq);
/* Another device's handler on the same shared line; it never claims an interrupt. */
int lsim_request_foreign_irq(unsigned int irq, void* dev_id);

#ifdef __cplusplus
}
#endif

#endif
