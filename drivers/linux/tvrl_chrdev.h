/* The module's character devices: /dev/hw_tpm (minor 0) and /dev/hw_tpm_rng
 * (minor 1). */
#ifndef TVRL_CHRDEV_H
#define TVRL_CHRDEV_H

#include <linux/device.h>
#include <linux/fs.h>

int tvrl_register_chrdev(struct device *parent);
int tvrl_unregister_chrdev(void);

extern const struct file_operations tvrl_tpm_fops;
extern const struct file_operations tvrl_hrng_fops;

/* /dev/hw_tpm's exclusive owner starts afresh with each registration. */
void tvrl_tpm_reset_owner(void);
/* Wakes openers waiting for /dev/hw_tpm, so that they see the card gone. */
void tvrl_tpm_wake_openers(void);

#endif
