/* Busy and sleeping delays, on the simulated PC's clock. */
#ifndef _LSIM_LINUX_DELAY_H
#define _LSIM_LINUX_DELAY_H

#ifdef __cplusplus
extern "C" {
#endif

void msleep(unsigned int ms);
unsigned long msleep_interruptible(unsigned int ms);
void usleep_range(unsigned long min, unsigned long max);
void udelay(unsigned long us);
void mdelay(unsigned long ms);
void ndelay(unsigned long ns);

#ifdef __cplusplus
}
#endif

#endif
