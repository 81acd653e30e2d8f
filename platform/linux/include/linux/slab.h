/* Kernel heap. Memory comes back filled with POISON_INUSE unless the call asks for zeroed memory
 * (kzalloc, __GFP_ZERO), as with the allocator's debugging on; a driver that reads
 * what it never wrote sees garbage. Allocations can be made to fail from a test
 * (lsim/sim_faults.h). */
#ifndef LINUX_SLAB_H
#define LINUX_SLAB_H

#include <linux/types.h>

#define __GFP_WAIT 0x10U
#define __GFP_ZERO 0x8000U
#define GFP_KERNEL 0xD0U
#define GFP_ATOMIC 0x20U

/* The byte an allocation holds before its owner writes it. */
#define POISON_INUSE 0x5a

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
