// SPDX-License-Identifier: GPL-2.0
/*
 * Character region, class and nodes of the module; an open is handed to the
 * operations of the minor's device.
 */
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/printk.h>

#include "tvrl_chrdev.h"

#define TVRL_CHRDEV_NAME "tvrl_tpm"
#define TVRL_CLASS_NAME "hardware_tpm"
// Minor 0 is /dev/hw_tpm and minor 1 is /dev/hw_tpm_rng; the region, the cdev and chrdev_open's
// switch all cover exactly these two.
#define TVRL_MINORS 2

static struct cdev chrdev;
static dev_t chrdev_devt;
// Not static; it is the major of the allocated region, from which both nodes' device numbers are
// built at creation and at destruction.
int chrdev_major;
static struct class *hw_tpm_class;

// Swaps in the operations of the minor's device, so every later call on the file goes straight
// there; minor 0 also runs tvrl_tpm_fops' open, while minor 1 has nothing to open.
static int chrdev_open(struct inode *inode, struct file *filp)
{
	switch (iminor(inode)) {
	case 0:
		replace_fops(filp, &tvrl_tpm_fops);
		return filp->f_op->open(inode, filp);
	case 1:
		replace_fops(filp, &tvrl_hrng_fops);
		return 0;
	default:
		return -ENXIO;
	}
}

static const struct file_operations chrdev_fops = {
	.owner = THIS_MODULE,
	.open = chrdev_open,
};

int tvrl_register_chrdev(struct device *parent)
{
	int ret = alloc_chrdev_region(&chrdev_devt, 0, TVRL_MINORS,
				      TVRL_CHRDEV_NAME);

	if (ret) {
		pr_err("tvrl_tpm: can't get major number (%d,%d).\n", 0,
		       TVRL_MINORS);
		return ret;
	}
	chrdev_major = MAJOR(chrdev_devt);
	cdev_init(&chrdev, &chrdev_fops);
	chrdev.owner = THIS_MODULE;
	ret = cdev_add(&chrdev, chrdev_devt, TVRL_MINORS);
	if (ret) {
		pr_err("tvrl_tpm: can't add character device (%d,%d).\n", 0,
		       TVRL_MINORS);
		goto release_region;
	}
	hw_tpm_class = class_create(THIS_MODULE, TVRL_CLASS_NAME);
	if (IS_ERR(hw_tpm_class)) {
		pr_err("tvrl_tpm: can't register class %s for device driver.\n",
		       TVRL_CLASS_NAME);
		// Cleared so that tvrl_unregister_chrdev sees no registration; the class's own error is
		// not passed on.
		hw_tpm_class = NULL;
		ret = -EBUSY;
		goto del_cdev;
	}
	tvrl_tpm_reset_owner();
	device_create(hw_tpm_class, parent, MKDEV(chrdev_major, 0), NULL,
		      "hw_tpm");
	device_create(hw_tpm_class, parent, MKDEV(chrdev_major, 1), NULL,
		      "hw_tpm_rng");
	return 0;

del_cdev:
	cdev_del(&chrdev);
release_region:
	unregister_chrdev_region(chrdev_devt, TVRL_MINORS);
	return ret;
}

int tvrl_unregister_chrdev(void)
{
	// Returns at once when registration never reached the class or teardown already ran, so a
	// second call does nothing.
	if (!hw_tpm_class)
		return 0;
	device_destroy(hw_tpm_class, MKDEV(chrdev_major, 0));
	device_destroy(hw_tpm_class, MKDEV(chrdev_major, 1));
	class_destroy(hw_tpm_class);
	hw_tpm_class = NULL;
	cdev_del(&chrdev);
	unregister_chrdev_region(chrdev_devt, TVRL_MINORS);
	tvrl_tpm_wake_openers();
	return 0;
}
