/* Port and memory-mapped I/O. Accesses reach whatever device the simulated
 * PC has put at the port or physical address (lsim/io_bus.h); where nothing
 * answers, reads return all ones and writes are lost, as on a real bus.
 */
#ifndef _LSIM_ASM_IO_H
#define _LSIM_ASM_IO_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif

u8 inb(unsigned long port);
u16 inw(unsigned long port);
u32 inl(unsigned long port);
void outb(u8 value, unsigned long port);
void outw(u16 value, unsigned long port);
void outl(u32 value, unsigned long port);

void __iomem *ioremap(phys_addr_t offset, size_t size);
void __iomem *ioremap_nocache(phys_addr_t offset, size_t size);
void iounmap(volatile void __iomem *addr);

unsigned int ioread8(const void __iomem *addr);
unsigned int ioread16(const void __iomem *addr);
unsigned int ioread32(const void __iomem *addr);
void iowrite8(u8 value, void __iomem *addr);
void iowrite16(u16 value, void __iomem *addr);
void iowrite32(u32 value, void __iomem *addr);

#define readb(addr) ((u8)ioread8(addr))
#define readw(addr) ((u16)ioread16(addr))
#define readl(addr) ((u32)ioread32(addr))
#define writeb(value, addr) iowrite8(value, addr)
#define writew(value, addr) iowrite16(value, addr)
#define writel(value, addr) iowrite32(value, addr)

#ifdef __cplusplus
}
#endif

#endif
