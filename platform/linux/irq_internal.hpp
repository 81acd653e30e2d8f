// Interrupt delivery shared between the stand-in's units.
#pragma once

namespace lsim {

// True while this thread runs with local interrupts masked (in a handler or an irqsave section).
bool local_irqs_disabled();

// The line's device raised it: its handlers run now, or, while this thread masks interrupts,
// as soon as it unmasks them.
void raise_irq(unsigned int irq);

// Runs the handlers of lines raised while interrupts were masked on this thread.
void deliver_pending_irqs();

// A device tells whether its line is still asserted, so that a level-triggered line that stays
// up after its handlers ran is served again.
void set_irq_level_source(unsigned int irq, int (*level)(void* ctx), void* ctx);
void clear_irq_level_source(unsigned int irq);

} // namespace lsim
