// SPDX-License-Identifier: GPL-2.0
/*
 * Functions offered to other kernel modules: the OS-integrity commands and the
 * HRNG readers.
 */
#include <linux/errno.h>
#include <linux/module.h>

#include "hw_tpm_exports.h"
#include "hw_tpm_ioctl.h"
#include "tvrl_hrng_itf.h"
#include "tvrl_lpc_func.h"
#include "tvrl_main.h"

int hw_tpm_set_os_integrity_params(u32 first, u32 second, u32 *answer)
{
	// The device check comes first, so an unbound card gives -ENODEV before any argument is looked
	// at.
	if (!tvrl_dev_found)
		return -ENODEV;
	if (!answer)
		return -EINVAL;
	return tvrl_lpc_set_os_integrity_params(first, second, answer);
}
EXPORT_SYMBOL(hw_tpm_set_os_integrity_params);

int hw_tpm_update_os_integrity_params(unsigned int count, const void *entries)
{
	if (!tvrl_dev_found)
		return -ENODEV;
	// The limit is checked before the cast to u16, so a large count is refused rather than cut
	// down to a small one.
	if (count > HW_TPM_OS_INTEGRITY_MAX_ENTRIES)
		return HW_TPM_ERR_TOO_MANY_ENTRIES;
	return tvrl_lpc_update_os_integrity_params((u16)count, entries);
}
EXPORT_SYMBOL(hw_tpm_update_os_integrity_params);

ssize_t hw_tpm_read_hrng_data(void *buf, size_t count)
{
	if (!tvrl_dev_found)
		return -ENODEV;
	// The kernel-buffer and user-buffer readers differ only in where the bytes land; count is
	// passed on unchanged.
	return tvrl_read_hrng_data(buf, count);
}
EXPORT_SYMBOL(hw_tpm_read_hrng_data);

ssize_t hw_tpm_read_hrng_data_usr(void __user *buf, size_t count)
{
	if (!tvrl_dev_found)
		return -ENODEV;
	return tvrl_read_hrng_data_usr(buf, count);
}
EXPORT_SYMBOL(hw_tpm_read_hrng_data_usr);
