/* Resources of a device and the claims on I/O port and memory ranges. A range can be claimed
 * once; an overlapping claim fails as the real one does. */
#ifndef LINUX_IOPORT_H
#define LINUX_IOPORT_H

#include <linux/types.h>

struct resource {
    resource_size_t start;
    resource_size_t end;
    const char* name;
    unsigned long flags;
};

#define IORESOURCE_IO 0x00000100UL
#define IORESOURCE_MEM 0x00000200UL

#ifdef __cplusplus
extern "C" {
#endif

/* The claimed resource, or NULL when any part of the range is claimed already. */
struct resource* request_region(resource_size_t start, resource_size_t n, const char* name);
void release_region(resource_size_t start, resource_size_t n);
struct resource* request_mem_region(resource_size_t start, resource_size_t n, const char* name);
void release_mem_region(resource_size_t start, resource_size_t n);

#ifdef __cplusplus
}
#endif

static inline resource_size_t resource_size(const struct resource* res) {
    return res->end - res->start + 1;
}

#endif
