/* The simulated PC's I/O buses: what answers at a port or a physical
 * address. The PCI bus of the simulated PC, and tests, put devices here;
 * inw/outw and ioread/iowrite of a driver reach them.
 */
#ifndef LSIM_IO_BUS_H
#define LSIM_IO_BUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A device's side of a range: offset from the range start, width 1, 2
 * or 4 bytes.
 */
struct lsim_io_handler {
	uint32_t (*read)(void *ctx, uint32_t offset, unsigned int width);
	void (*write)(void *ctx, uint32_t offset, uint32_t value,
		      unsigned int width);
	void *ctx;
};

/* 0, or -1 when the range is empty or overlaps a mapped one. */
int lsim_io_map_ports(unsigned long base, unsigned long len,
		      const struct lsim_io_handler *handler);
int lsim_io_map_memory(uint64_t phys, uint64_t len,
		       const struct lsim_io_handler *handler);

/* Removes the range that starts at base or phys. */
void lsim_io_unmap_ports(unsigned long base);
void lsim_io_unmap_memory(uint64_t phys);

/* Ranges still mapped by ioremap, for leak checks of a driver's unload. */
unsigned int lsim_io_remapped_count(void);

#ifdef __cplusplus
}
#endif

#endif
