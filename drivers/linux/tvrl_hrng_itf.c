// SPDX-License-Identifier: GPL-2.0
/*
 * The card's hardware random number generator: /dev/hw_tpm_rng and the readers
 * behind it and the exported functions. Reads take turns on one lock; each data
 * word gives two bytes.
 */
#include <asm/unaligned.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/printk.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "hw_tpm_ioctl.h"
#include "tvrl_chrdev.h"
#include "tvrl_hrng_itf.h"
#include "tvrl_lpc_func.h"
#include "tvrl_main.h"
#include "tvrl_regs.h"

/* How long one data word may take: 12 s. */
#define TVRL_HRNG_WORD_WAIT (12 * HZ)

static DEFINE_SEMAPHORE(read_lock);

static int tvrl_hrng_wait_word(void)
{
	unsigned long start = jiffies;

	while (!(tvrl_pci_ctrl_read(FPGA_REG_STATUS) & FPGA_ST_HRNG_READY)) {
		if (time_after(jiffies, start + TVRL_HRNG_WORD_WAIT)) {
			pr_err("tvrl_tpm: timeout reading HRNG.\n");
			return -EIO;
		}
		schedule();
	}
	return 0;
}

/* Fills kbuf, or ubuf through checked copies, with count bytes. */
static ssize_t tvrl_hrng_fill(u8 *kbuf, u8 __user *ubuf, size_t count)
{
	size_t done;
	int ret = 0;

	if (down_interruptible(&read_lock))
		return -EINTR;
	for (done = 0; done < count; done += 2) {
		u16 word;
		u8 bytes[2];
		size_t n = min_t(size_t, 2, count - done);

		ret = tvrl_hrng_wait_word();
		if (ret)
			break;
		word = tvrl_pci_ctrl_read(FPGA_REG_HRNG_DATA);
		bytes[0] = word & 0xFF;
		bytes[1] = word >> 8;
		if (kbuf) {
			memcpy(kbuf + done, bytes, n);
		} else if (copy_to_user(ubuf + done, bytes, n)) {
			ret = -EFAULT;
			break;
		}
	}
	up(&read_lock);
	return ret ? ret : (ssize_t)count;
}

ssize_t tvrl_read_hrng_data(void *buf, size_t count)
{
	if (!buf)
		return -EINVAL;
	return tvrl_hrng_fill(buf, NULL, count);
}

ssize_t tvrl_read_hrng_data_usr(void __user *buf, size_t count)
{
	if (!buf)
		return -EINVAL;
	return tvrl_hrng_fill(NULL, buf, count);
}

static ssize_t tvrl_hrng_read(struct file *filp, char __user *buf, size_t count,
			      loff_t *pos)
{
	ssize_t ret;

	if (!tvrl_dev_found)
		return -ENODEV;
	/* A read's buffer is judged by its copies alone, as any device's. */
	ret = tvrl_hrng_fill(NULL, (u8 __user *)buf, count);
	if (ret > 0)
		*pos += ret;
	return ret;
}

static long tvrl_hrng_ioctl(struct file *filp, unsigned int cmd,
			    unsigned long arg)
{
	u8 mode[4];

	if (!tvrl_dev_found)
		return -ENODEV;
	if (cmd != HW_TPM_IOC_TEST_HRNG)
		return -ENOTTY;
	if (copy_from_user(mode, (void __user *)arg, sizeof(mode)))
		return -EFAULT;
	return tvrl_lpc_test_hrng(get_unaligned_le32(mode));
}

const struct file_operations tvrl_hrng_fops = {
	.owner = THIS_MODULE,
	.read = tvrl_hrng_read,
	.unlocked_ioctl = tvrl_hrng_ioctl,
	.compat_ioctl = tvrl_hrng_ioctl,
};
