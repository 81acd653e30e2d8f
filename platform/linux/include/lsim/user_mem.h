/* The simulated process's memory: only registered regions are user space for
 * access_ok, copy_from_user and copy_to_user. */
#ifndef LSIM_USER_MEM_H
#define LSIM_USER_MEM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void lsim_user_map(void* addr, size_t len);
void lsim_user_unmap(void* addr);
void lsim_user_unmap_all(void);
/* Bytes copied across the user boundary so far, both ways: a request that copies nothing
 * leaves it unchanged. */
unsigned long lsim_user_copies(void);

#ifdef __cplusplus
}
#endif

#endif
