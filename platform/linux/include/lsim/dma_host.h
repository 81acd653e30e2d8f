/* The device side of DMA: a bus master reads and writes host memory by 32-bit bus address, and
 * reaches only what a driver has mapped, in the direction it was mapped. */
#ifndef LSIM_DMA_HOST_H
#define LSIM_DMA_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host bytes behind the bus range [bus, bus + size) for a device that writes there
 * (device_writes 1, a mapping from the device) or reads there (0, a mapping to the device); NULL
 * when the range is not inside one mapping of that direction. The pointer stays good until the
 * mapping is undone. The card model's DMA engine reaches memory through this. */
void* lsim_dma_resolve(uint32_t bus, uint32_t size, int device_writes);

/* Mappings made and not yet undone. */
unsigned int lsim_dma_live_mappings(void);
/* Forgets every mapping (between tests). */
void lsim_dma_reset(void);

#ifdef __cplusplus
}
#endif

#endif
