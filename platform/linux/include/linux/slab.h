/* Kernel heap. Allocations can be made to fail from a test (lsim/slab_host.h). */
#ifndef LINUX_SLAB_H
#define LINUX_SLAB_H

#include <linux/types.h>

#define GFP_KERNEL 0xD0U
#define GFP_ATOMIC 0x20U

#ifdef __cplusplus
extern "C" {
#endif

void* kmalloc(size_t size, gfp_t flags);
void* kzalloc(size_t size, gfp_t flags);
void kfree(const void* p);

#ifdef __cplusplus
}
#endif

#endif
