/* Pages as the block layer and scatter lists name memory. A page of the stand-in is a
 * descriptor of one run of kernel memory; its address is where the run starts. */
#ifndef LINUX_MM_H
#define LINUX_MM_H

#include <linux/types.h>

#define PAGE_SIZE 4096UL

struct page {
    void* virtual_address;
};

static inline void* page_address(const struct page* page) {
    return page->virtual_address;
}

#endif
