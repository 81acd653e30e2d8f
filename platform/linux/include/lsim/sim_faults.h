/* Failures a test can ask the kernel stand-in for. */
#ifndef LSIM_FAULTS_H
#define LSIM_FAULTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The nth kmalloc/kzalloc from now (1 = the next) returns NULL; 0 switches it off. */
void lsim_fail_alloc(unsigned int nth);
/* Allocations made and not yet freed. */
long lsim_live_allocs(void);

/* The next request_irq returns err (a negative errno). */
void lsim_fail_request_irq(int err);
/* The next pci_enable_device returns err. */
void lsim_fail_enable_device(int err);
/* The next pci_set_dma_mask returns err. */
void lsim_fail_dma_mask(int err);
/* The next class_create fails with err (an ERR_PTR). */
void lsim_fail_class_create(int err);
/* The next alloc_chrdev_region / cdev_add returns err. */
void lsim_fail_chrdev_region(int err);
void lsim_fail_cdev_add(int err);
/* The next proc_create returns NULL. */
void lsim_fail_proc_create(void);

/* The next alloc_workqueue, alloc_disk or blk_init_queue returns NULL; the next
 * register_blkdev returns err. */
void lsim_fail_alloc_workqueue(void);
void lsim_fail_alloc_disk(void);
void lsim_fail_init_queue(void);
void lsim_fail_register_blkdev(int err);

/* Everything above back to normal. */
void lsim_reset_faults(void);

#ifdef __cplusplus
}
#endif

#endif
