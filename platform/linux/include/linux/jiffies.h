/* The tick counter, HZ ticks a second on the simulated PC's clock. */
#ifndef _LSIM_LINUX_JIFFIES_H
#define _LSIM_LINUX_JIFFIES_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HZ 250

unsigned long lsim_jiffies(void);
#define jiffies (lsim_jiffies())

#define time_after(a, b) ((long)((b) - (a)) < 0)
#define time_before(a, b) time_after(b, a)
#define time_after_eq(a, b) ((long)((a) - (b)) >= 0)
#define time_before_eq(a, b) time_after_eq(b, a)

unsigned long msecs_to_jiffies(unsigned int ms);
unsigned int jiffies_to_msecs(unsigned long j);

#ifdef __cplusplus
}
#endif

#endif
