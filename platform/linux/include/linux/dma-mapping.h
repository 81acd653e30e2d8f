/* Streaming DMA mapping. Every mapping goes through a bounce buffer below 4 GiB: the device sees
 * only the bounce buffer, whose contents meet the driver's memory when the mapping is made (to
 * the device) or undone (from the device). A driver that maps in the wrong direction, unmaps
 * with another direction or count than it mapped, or forgets to unmap, loses data or is stopped
 * with a message (lsim/dma_host.h counts the live mappings). */
#ifndef LINUX_DMA_MAPPING_H
#define LINUX_DMA_MAPPING_H

#include <linux/device.h>
#include <linux/scatterlist.h>
#include <linux/types.h>

enum dma_data_direction {
    DMA_BIDIRECTIONAL = 0,
    DMA_TO_DEVICE = 1,
    DMA_FROM_DEVICE = 2,
    DMA_NONE = 3,
};

#ifdef __cplusplus
extern "C" {
#endif

/* The number of bus segments mapped (here nents: no merging), or 0 when no bounce memory is
 * left. */
int dma_map_sg(struct device* dev, struct scatterlist* sg, int nents, enum dma_data_direction dir);
/* nents and dir as given to dma_map_sg. */
void dma_unmap_sg(struct device* dev, struct scatterlist* sg, int nents,
                  enum dma_data_direction dir);

#ifdef __cplusplus
}
#endif

#endif
