/* The simulated process's memory. A buffer of the process has two addresses: its user address,
 * which the process passes in its calls and which the kernel reaches only through the user-copy
 * calls (a direct access from the kernel stops the test, as supervisor-mode access prevention
 * faults), and the process's own view of the same bytes. Only the len bytes from a buffer's user
 * address are user space.
 */
#ifndef LSIM_USER_MEM_H
#define LSIM_USER_MEM_H

#include <stddef.h>

#include <linux/compiler.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A zero-filled buffer of len bytes; its user address, or NULL when memory is short. */
void __user* lsim_user_alloc(size_t len);
/* The process's view of the byte at addr, or NULL outside every buffer. */
void* lsim_user_view(const void __user* addr);
void lsim_user_free(void __user* addr);
/* Bytes copied across the user boundary so far, both ways: a request that copies nothing
 * leaves it unchanged. */
unsigned long lsim_user_copies(void);

#ifdef __cplusplus
}
#endif

#endif
