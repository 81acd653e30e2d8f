// One-shot failures that a test arms and the stand-in's calls consume.
#pragma once

namespace lsim {

enum class fault {
    request_irq,
    enable_device,
    dma_mask,
    class_create,
    chrdev_region,
    cdev_add,
    proc_create,
    alloc_workqueue,
    register_blkdev,
    alloc_disk,
    init_queue,
    count
};

// The armed error of that call (once), or 0.
int take_fault(fault f);
void arm_fault(fault f, int err);

} // namespace lsim
