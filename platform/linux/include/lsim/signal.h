/* Signals as interruptible waits see them. While a signal is pending, an
 * interruptible wait that would block gives up with -EINTR (one already
 * blocked wakes and gives up), and signal_pending() is true, until the test
 * clears it.
 */
#ifndef LSIM_SIGNAL_H
#define LSIM_SIGNAL_H

#ifdef __cplusplus
extern "C" {
#endif

void lsim_set_signal_pending(int pending);
int lsim_signal_is_pending(void);

#ifdef __cplusplus
}
#endif

#endif
