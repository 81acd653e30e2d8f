// SPDX-License-Identifier: GPL-2.0
/*
 * /dev/hw_tpm: one owner at a time, one request per card command. Every request
 * copies its input from the caller into a zero-filled work buffer, runs its
 * command there and copies its output back; a request touches the caller's
 * memory only through checked copies.
 */
#include <asm/unaligned.h>
#include <linux/atomic.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "hw_tpm_ioctl.h"
#include "tvrl_chrdev.h"
#include "tvrl_hrng_itf.h"
#include "tvrl_lpc_func.h"
#include "tvrl_main.h"
#include "tvrl_records.h"
#include "tvrl_regs.h"

/* The largest request (1035 bytes) and one more. */
#define TVRL_WORK_BUF_SIZE 1036

// 1 means free. Taking decrements it to 0; a failed take restores the count.
static atomic_t available = ATOMIC_INIT(1);
static DECLARE_WAIT_QUEUE_HEAD(tpm_dev_queue);
/* Ownership taken before the last registration is not given back to the new
 * one. */
static atomic_t owner_generation = ATOMIC_INIT(1);

// The generation bump makes release by any opener from before this call a no-op, so available
// cannot climb above 1.
void tvrl_tpm_reset_owner(void)
{
	atomic_inc(&owner_generation);
	atomic_set(&available, 1);
}

// Waiters recheck tvrl_dev_found as well as ownership, so this wake-up lets them leave when the
// device is gone.
void tvrl_tpm_wake_openers(void)
{
	wake_up_interruptible(&tpm_dev_queue);
}

static bool tvrl_tpm_take(void)
{
	if (atomic_dec_and_test(&available))
		return true;
	atomic_inc(&available);
	return false;
}

static int tvrl_tpm_open(struct inode *inode, struct file *filp)
{
	if (!tvrl_dev_found)
		return -ENODEV;
	if (!tvrl_tpm_take()) {
		if (filp->f_flags & O_NONBLOCK)
			return -EAGAIN;
		// One reschedule gives the owner a chance to release before this opener sleeps. A signal
		// during the wait returns -ERESTARTSYS.
		schedule();
		if (!tvrl_tpm_take() &&
		    wait_event_interruptible(
			    tpm_dev_queue, !tvrl_dev_found || tvrl_tpm_take()))
			return -ERESTARTSYS;
		if (!tvrl_dev_found)
			return -ENODEV;
	}
	// The opener keeps the generation it took ownership in; release compares against it.
	filp->private_data =
		(void *)(unsigned long)atomic_read(&owner_generation);
	return 0;
}

static int tvrl_tpm_release(struct inode *inode, struct file *filp)
{
	if ((unsigned long)filp->private_data ==
	    (unsigned long)atomic_read(&owner_generation)) {
		atomic_inc(&available);
		wake_up_interruptible(&tpm_dev_queue);
	}
	return 0;
}

/* A request's action runs on the work buffer after its input was copied in; the
 * caller's buffer is passed for the requests that copy more than a fixed input.
 */
struct tvrl_request {
	// in_len bytes are copied in from the caller's buffer. out_len bytes are copied back from the
	// start of the work buffer when the action returns a value that is not negative.
	unsigned int cmd;
	size_t in_len;
	size_t out_len;
	long (*action)(u8 *buf, void __user *arg);
};

static long do_test_hrng(u8 *buf, void __user *arg)
{
	return tvrl_lpc_test_hrng(get_unaligned_le32(buf));
}

static long do_read_cur_userinfo(u8 *buf, void __user *arg)
{
	return tvrl_lpc_read_cur_userinfo_rec(buf);
}

static long do_check_aum(u8 *buf, void __user *arg)
{
	return tvrl_lpc_check_authenticated_user_aum();
}

static long do_get_params(u8 *buf, void __user *arg)
{
	// The first input byte is passed by value; the rest of the buffer takes the output, and the
	// copy back returns that first byte with it.
	return tvrl_lpc_get_integrity_control_params(buf[0], buf + 1);
}

static long do_set_params(u8 *buf, void __user *arg)
{
	return tvrl_lpc_set_integrity_control_params(buf[0], buf + 1);
}

static long seek_result(u8 *buf, int position)
{
	// A negative position is returned as the error. Otherwise it fills the two output bytes as
	// little-endian.
	if (position < 0)
		return position;
	put_unaligned_le16((u16)position, buf);
	return 0;
}

static long do_mainlog_seek(u8 *buf, void __user *arg)
{
	// Input: a signed 16-bit value at byte 0 and an unsigned one at byte 2.
	return seek_result(
		buf, tvrl_lpc_mainlog_seek_record((s16)get_unaligned_le16(buf),
						  get_unaligned_le16(buf + 2)));
}

static long do_mainlog_read(u8 *buf, void __user *arg)
{
	return tvrl_lpc_mainlog_read_record(buf);
}

static long do_integritylog_seek(u8 *buf, void __user *arg)
{
	return seek_result(buf, tvrl_lpc_integritylog_seek_record(
					(s16)get_unaligned_le16(buf),
					get_unaligned_le16(buf + 2)));
}

static long do_integritylog_read(u8 *buf, void __user *arg)
{
	return tvrl_lpc_integritylog_read_record(buf);
}

static long do_read_userdb(u8 *buf, void __user *arg)
{
	// The output starts at byte 2, so the copy back returns the two input bytes ahead of it.
	return tvrl_lpc_read_userdb_rec(get_unaligned_le16(buf), buf + 2);
}

static long do_read_reg_26(u8 *buf, void __user *arg)
{
	put_unaligned_le32(tvrl_pci_ctrl_read(FPGA_REG_26), buf);
	return 0;
}

static long do_read_reg_28(u8 *buf, void __user *arg)
{
	put_unaligned_le32(tvrl_pci_ctrl_read(FPGA_REG_28), buf);
	return 0;
}

static long do_write_reg_28(u8 *buf, void __user *arg)
{
	// Only the low 16 bits of the four input bytes are written.
	tvrl_pci_ctrl_write(FPGA_REG_28, get_unaligned_le16(buf));
	return 0;
}

static long do_read_ibutton_id(u8 *buf, void __user *arg)
{
	return tvrl_lpc_read_ibutton_id_sn(buf);
}

static long do_read_ibutton_page(u8 *buf, void __user *arg)
{
	return tvrl_lpc_read_ibutton_page(get_unaligned_le16(buf), buf + 2);
}

static long do_write_ibutton_page(u8 *buf, void __user *arg)
{
	return tvrl_lpc_write_ibutton_page(buf);
}

/* The bytes go straight to the caller's buffer behind the count, through
 * checked copies. */
static long do_read_hrng(u8 *buf, void __user *arg)
{
	u32 count = get_unaligned_le32(buf);
	ssize_t ret;

	// A zero count moves nothing. Since out_len is 0, nothing is copied back; the data goes only
	// to arg + 4.
	if (count == 0)
		return 0;
	if (count > HW_TPM_HRNG_MAX_REQUEST)
		return -EINVAL;
	// The check covers the count word and all bytes behind it.
	if (!access_ok(VERIFY_WRITE, arg, sizeof(u32) + (size_t)count))
		return -EFAULT;
	ret = tvrl_read_hrng_data_usr((u8 __user *)arg + sizeof(u32), count);
	return ret < 0 ? ret : 0;
}

static long do_set_os_params(u8 *buf, void __user *arg)
{
	u32 answer;
	int ret = tvrl_lpc_set_os_integrity_params(
		get_unaligned_le32(buf), get_unaligned_le32(buf + 4), &answer);

	if (ret)
		return ret;
	// The answer overwrites the first input word; the copy back of 8 bytes returns the second
	// input word unchanged.
	put_unaligned_le32(answer, buf);
	return 0;
}

/* The entries follow the count; they are copied once the count is known to fit.
 */
static long do_update_os_params(u8 *buf, void __user *arg)
{
	u16 count = get_unaligned_le16(buf);
	size_t len = sizeof(u16) + (size_t)count * TVRL_OS_INTEGRITY_ENTRY_LEN;

	// The count is checked before the second copy, which reads the count again together with its
	// entries.
	if (count > HW_TPM_OS_INTEGRITY_MAX_ENTRIES)
		return HW_TPM_ERR_TOO_MANY_ENTRIES;
	if (copy_from_user(buf, arg, len))
		return -EFAULT;
	return tvrl_lpc_update_os_integrity_params(count, buf + sizeof(u16));
}

static long do_read_device_id(u8 *buf, void __user *arg)
{
	return tvrl_lpc_read_device_id_data(buf);
}

// Each command appears once. No in_len or out_len exceeds 1035, so every copy fits the 1036-byte
// work buffer.
static const struct tvrl_request tvrl_requests[] = {
	{HW_TPM_IOC_TEST_HRNG, 4, 0, do_test_hrng},
	{HW_TPM_IOC_READ_CUR_USERINFO_REC, 0, 146, do_read_cur_userinfo},
	{HW_TPM_IOC_CHECK_AUTHENTICATED_USER_AUM, 0, 0, do_check_aum},
	{HW_TPM_IOC_GET_INTEGRITY_CONTROL_PARAMS, 1, 1035, do_get_params},
	{HW_TPM_IOC_SET_INTEGRITY_CONTROL_PARAMS, 1035, 0, do_set_params},
	{HW_TPM_IOC_MAINLOG_SEEK_RECORD, 4, 2, do_mainlog_seek},
	{HW_TPM_IOC_MAINLOG_READ_RECORD, 0, 162, do_mainlog_read},
	{HW_TPM_IOC_INTEGRITYLOG_SEEK_RECORD, 4, 2, do_integritylog_seek},
	{HW_TPM_IOC_INTEGRITYLOG_READ_RECORD, 0, 6, do_integritylog_read},
	{HW_TPM_IOC_READ_USERDB_REC, 2, 182, do_read_userdb},
	{HW_TPM_IOC_READ_REG_26, 0, 4, do_read_reg_26},
	{HW_TPM_IOC_READ_REG_28, 0, 4, do_read_reg_28},
	{HW_TPM_IOC_WRITE_REG_28, 4, 0, do_write_reg_28},
	{HW_TPM_IOC_READ_IBUTTON_ID_SN, 0, 8, do_read_ibutton_id},
	{HW_TPM_IOC_READ_IBUTTON_PAGE, 2, 34, do_read_ibutton_page},
	{HW_TPM_IOC_WRITE_IBUTTON_PAGE, 34, 0, do_write_ibutton_page},
	{HW_TPM_IOC_READ_HRNG_DATA, 4, 0, do_read_hrng},
	{HW_TPM_IOC_SET_OS_INTEGRITY_PARAMS, 8, 8, do_set_os_params},
	{HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS, 2, 0, do_update_os_params},
	{HW_TPM_IOC_READ_DEVICE_ID_DATA, 0, 47, do_read_device_id},
};

static const struct tvrl_request *tvrl_find_request(unsigned int cmd)
{
	size_t i;

	for (i = 0; i < ARRAY_SIZE(tvrl_requests); i++)
		if (tvrl_requests[i].cmd == cmd)
			return &tvrl_requests[i];
	return NULL;
}

static long tvrl_run_request(const struct tvrl_request *req, u8 *buf,
			     void __user *arg)
{
	long ret;

	// When the command number encodes a size, the whole of it must be writable before anything is
	// copied.
	if (_IOC_SIZE(req->cmd) &&
	    !access_ok(VERIFY_WRITE, arg, _IOC_SIZE(req->cmd)))
		return -EFAULT;
	if (copy_from_user(buf, arg, req->in_len))
		return -EFAULT;
	ret = req->action(buf, arg);
	// Errors return without copying anything back. Any result of zero or more becomes 0 after the
	// copy back.
	if (ret < 0)
		return ret;
	if (copy_to_user(arg, buf, req->out_len))
		return -EFAULT;
	return 0;
}

static long tvrl_tpm_ioctl(struct file *filp, unsigned int cmd,
			   unsigned long arg)
{
	const struct tvrl_request *req;
	u8 *buf;
	long ret;

	if (!tvrl_dev_found)
		return -ENODEV;
	// A foreign type is refused before allocating. A known type with an unknown number gives
	// -ENOTTY after the lookup.
	if (_IOC_TYPE(cmd) != HW_TPM_IOC_TYPE)
		return -ENOTTY;
	// Zero-filled, so output bytes an action does not write go back to the caller as zeros. The
	// buffer is freed on every path.
	buf = kzalloc(TVRL_WORK_BUF_SIZE, GFP_KERNEL);
	if (!buf)
		return -ENOMEM;
	req = tvrl_find_request(cmd);
	ret = req ? tvrl_run_request(req, buf, (void __user *)arg) : -ENOTTY;
	kfree(buf);
	return ret;
}

const struct file_operations tvrl_tpm_fops = {
	.owner = THIS_MODULE,
	.open = tvrl_tpm_open,
	.release = tvrl_tpm_release,
	.unlocked_ioctl = tvrl_tpm_ioctl,
	.compat_ioctl = tvrl_tpm_ioctl,
};
