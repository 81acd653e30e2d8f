// Each thread of the simulated PC is a task of the kernel stand-in, with its own `current`,
// pending signal and atomic-context state.
#pragma once

struct task_struct {
    bool signal_pending = false; // guarded by lsim::wait_lock()
    unsigned spin_locks_held = 0;
    unsigned hardirq_depth = 0;
    unsigned long irqs_disabled = 0; // nesting of local_irq_save
    bool capable = true;             // root's capabilities
};

namespace lsim {

task_struct& this_task();

} // namespace lsim
