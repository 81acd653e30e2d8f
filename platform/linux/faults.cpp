// The one-shot failures of the kernel stand-in.
#include "lsim/sim_faults.h"

#include <linux/errno.h>

#include <array>
#include <atomic>
#include <cstddef>

#include "faults_internal.hpp"

namespace lsim {

namespace {
// One slot per fault, all zero at start. A zero slot means the fault is not armed.
std::array<std::atomic<int>, static_cast<std::size_t>(fault::count)> armed{};
}

// The exchange reads and clears the slot in one step, so exactly one caller gets the armed error.
// Later calls get 0 until the slot is armed again.
int take_fault(fault f) {
    return armed[static_cast<std::size_t>(f)].exchange(0);
}

// Arming again replaces an earlier error. Arming with 0 disarms.
void arm_fault(fault f, int err) {
    armed[static_cast<std::size_t>(f)] = err;
}

void reset_alloc_faults();

} // namespace lsim

using lsim::arm_fault;
using lsim::fault;

extern "C" {

void lsim_fail_request_irq(int err) {
    arm_fault(fault::request_irq, err);
}
void lsim_fail_enable_device(int err) {
    arm_fault(fault::enable_device, err);
}
void lsim_fail_dma_mask(int err) {
    arm_fault(fault::dma_mask, err);
}
void lsim_fail_class_create(int err) {
    arm_fault(fault::class_create, err);
}
void lsim_fail_chrdev_region(int err) {
    arm_fault(fault::chrdev_region, err);
}
void lsim_fail_cdev_add(int err) {
    arm_fault(fault::cdev_add, err);
}
// These arm a fixed -ENOMEM instead of taking an error.
void lsim_fail_proc_create(void) {
    arm_fault(fault::proc_create, -ENOMEM);
}

void lsim_fail_alloc_workqueue(void) {
    arm_fault(fault::alloc_workqueue, -ENOMEM);
}
void lsim_fail_register_blkdev(int err) {
    arm_fault(fault::register_blkdev, err);
}
void lsim_fail_alloc_disk(void) {
    arm_fault(fault::alloc_disk, -ENOMEM);
}
void lsim_fail_init_queue(void) {
    arm_fault(fault::init_queue, -ENOMEM);
}

// Disarms every slot, then clears the allocation faults too.
void lsim_reset_faults(void) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(fault::count); ++i)
        arm_fault(static_cast<fault>(i), 0);
    lsim::reset_alloc_faults();
}

} // extern "C"
