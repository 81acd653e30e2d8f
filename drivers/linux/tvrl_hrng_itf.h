/* Readers of the card's hardware random number generator. */
#ifndef TVRL_HRNG_ITF_H
#define TVRL_HRNG_ITF_H

#include <linux/types.h>

/* Bytes delivered (count), or a negative error. */
ssize_t tvrl_read_hrng_data(void *buf, size_t count);
ssize_t tvrl_read_hrng_data_usr(void __user *buf, size_t count);

#endif
