/* Access to the calling process's memory (lsim/user_mem.h). Only the bytes of the process's
 * buffers are user space; anything else fails as an unmapped or kernel address does. A copy
 * that reaches a fault stops there. The kernel may sleep in a copy (a page fault): copying in
 * atomic context stops the test.
 */
#ifndef LINUX_UACCESS_H
#define LINUX_UACCESS_H

#include <linux/types.h>

#define VERIFY_READ 0
#define VERIFY_WRITE 1

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when [addr, addr + size) is user space, else 0. */
int lsim_access_ok(const void __user* addr, unsigned long size);

/* Both return the number of bytes NOT copied: 0 on success. copy_from_user fills what it could
 * not copy with zeros. */
unsigned long copy_from_user(void* to, const void __user* from, unsigned long n);
unsigned long copy_to_user(void __user* to, const void* from, unsigned long n);

#ifdef __cplusplus
}
#endif

#define access_ok(type, addr, size) lsim_access_ok((addr), (size))

#endif
