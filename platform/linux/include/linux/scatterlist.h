/* Scatter lists: the pieces of memory of one transfer, and their bus addresses once mapped. */
#ifndef LINUX_SCATTERLIST_H
#define LINUX_SCATTERLIST_H

#include <linux/mm.h>
#include <linux/string.h>
#include <linux/types.h>

/* page, offset and length describe the memory on the CPU side; dma_address and dma_length hold the
   bus side once the entry is mapped; last marks the final entry. */
struct scatterlist {
    struct page* page;
    unsigned int offset;
    unsigned int length;
    dma_addr_t dma_address;
    unsigned int dma_length;
    unsigned int last;
};

#define sg_dma_address(sg) ((sg)->dma_address)
#define sg_dma_len(sg) ((sg)->dma_length)

/* Zeroes every entry, clearing stale page and DMA fields, then flags the final one as the end;
   with nents 0 nothing is written. */
static inline void sg_init_table(struct scatterlist* sgl, unsigned int nents) {
    memset(sgl, 0, sizeof(*sgl) * nents);
    if (nents)
        sgl[nents - 1].last = 1;
}

/* Sets only the CPU side; the DMA fields and the end flag keep what sg_init_table gave them. */
static inline void sg_set_page(struct scatterlist* sg, struct page* page, unsigned int len,
                               unsigned int offset) {
    sg->page = page;
    sg->offset = offset;
    sg->length = len;
}

static inline struct page* sg_page(struct scatterlist* sg) {
    return sg->page;
}

/* The page's start address plus the entry's offset. */
static inline void* sg_virt(struct scatterlist* sg) {
    return (char*)page_address(sg->page) + sg->offset;
}

static inline void sg_mark_end(struct scatterlist* sg) {
    sg->last = 1;
}

/* Returns NULL after the entry flagged last, so a walk needs sg_init_table or sg_mark_end to stop
   at the end. */
static inline struct scatterlist* sg_next(struct scatterlist* sg) {
    return sg->last ? NULL : sg + 1;
}

/* The loop stops on the count nr, not on the end flag. An nr larger than the number of entries up
   to the flagged one lets sg become NULL inside the loop. */
#define for_each_sg(sglist, sg, nr, __i)                                                           \
    for (__i = 0, sg = (sglist); __i < (nr); __i++, sg = sg_next(sg))

#endif
