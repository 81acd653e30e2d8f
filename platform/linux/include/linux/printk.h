/* Kernel log. A line starts with its level (KERN_*); lines without one are
 * logged at the default level, warning.
 */
#ifndef _LSIM_LINUX_PRINTK_H
#define _LSIM_LINUX_PRINTK_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every level is the byte 1 followed by one character, so string pasting puts the marker in front
   of the format: KERN_ERR "x" becomes the byte 1, then "3", then "x". */
#define KERN_SOH "\001"
#define KERN_EMERG KERN_SOH "0"
#define KERN_ALERT KERN_SOH "1"
#define KERN_CRIT KERN_SOH "2"
#define KERN_ERR KERN_SOH "3"
#define KERN_WARNING KERN_SOH "4"
#define KERN_NOTICE KERN_SOH "5"
#define KERN_INFO KERN_SOH "6"
#define KERN_DEBUG KERN_SOH "7"
#define KERN_CONT KERN_SOH "c"

/* Level 4 is the digit KERN_WARNING carries, the level of lines without a marker. */
#define LOGLEVEL_DEFAULT 4

int printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int vprintk(const char *fmt, va_list args)
	__attribute__((format(printf, 1, 0)));

#ifndef pr_fmt
/* The default leaves the format unchanged. A file that defines pr_fmt before including this
   header, such as "drv: " fmt, puts that prefix before every pr_* format. */
#define pr_fmt(fmt) fmt
#endif

/* ##__VA_ARGS__ drops the trailing comma when only a format is given. Each macro is plain printk
   with its level put in front; pr_debug is not made conditional here. */
#define pr_err(fmt, ...) printk(KERN_ERR pr_fmt(fmt), ##__VA_ARGS__)
#define pr_warn(fmt, ...) printk(KERN_WARNING pr_fmt(fmt), ##__VA_ARGS__)
#define pr_notice(fmt, ...) printk(KERN_NOTICE pr_fmt(fmt), ##__VA_ARGS__)
#define pr_info(fmt, ...) printk(KERN_INFO pr_fmt(fmt), ##__VA_ARGS__)
#define pr_debug(fmt, ...) printk(KERN_DEBUG pr_fmt(fmt), ##__VA_ARGS__)

#ifdef __cplusplus
}
#endif

#endif
