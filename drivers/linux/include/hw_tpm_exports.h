/* Functions the tvrl_tpm module exports to other kernel modules. Each returns
 * -ENODEV while no card is bound. */
#ifndef HW_TPM_EXPORTS_H
#define HW_TPM_EXPORTS_H

#include <linux/types.h>

/* 0 with the card's answer in *answer, or a negative error. */
int hw_tpm_set_os_integrity_params(u32 first, u32 second, u32 *answer);
/* 0 or a negative error; counts above 64 are refused with -1001. */
int hw_tpm_update_os_integrity_params(unsigned int count, const void *entries);
/* Bytes delivered, or a negative error. */
ssize_t hw_tpm_read_hrng_data(void *buf, size_t count);
ssize_t hw_tpm_read_hrng_data_usr(void __user *buf, size_t count);

#endif
