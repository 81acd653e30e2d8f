/* Everyday kernel helpers. */
#ifndef _LSIM_LINUX_KERNEL_H
#define _LSIM_LINUX_KERNEL_H

#include <stdio.h> /* snprintf, vsnprintf */

#include <linux/compiler.h>
#include <linux/printk.h>
#include <linux/types.h>

#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
#define DIV_ROUND_UP(n, d) (((n) + (d)-1) / (d))

#define min(a, b) ((a) < (b) ? (a) : (b))
#define max(a, b) ((a) > (b) ? (a) : (b))
#define min_t(type, a, b) ((type)(a) < (type)(b) ? (type)(a) : (type)(b))
#define max_t(type, a, b) ((type)(a) > (type)(b) ? (type)(a) : (type)(b))

#ifdef __cplusplus
extern "C" {
#endif

/* Stops the test when the calling task may not sleep (see <linux/spinlock.h>). */
void lsim_might_sleep(const char* call);
#define might_sleep() lsim_might_sleep(__func__)

#ifdef __cplusplus
}
#endif

#define container_of(ptr, type, member) ((type*)((char*)(ptr)-offsetof(type, member)))

#endif
