/* Register access to the card's FPGA, through the BAR0/BAR1 ports or through
 * the BAR2 memory window. Probe chooses the set once; the rest of the module
 * calls the five accessors in use and never knows which set it got.
 */
#ifndef TVRL_FPGA_IO_H
#define TVRL_FPGA_IO_H

#include <linux/types.h>

/* Port bases of the control block (BAR0) and the SD master (BAR1), and the
 * kernel's mapping of the BAR2 window; set by probe before any access.
 */
extern unsigned long tvrl_io_base;
extern unsigned long tvrl_sd_base;
extern void __iomem *tvrl_mem_mapped;

struct tvrl_fpga_accessors {
	u16 (*ctrl_read)(u16 offset);
	void (*ctrl_write)(u16 offset, u16 value);
	void (*ctrl_write32)(u16 offset, u32 value);
	u32 (*sd_read)(u16 offset);
	void (*sd_write)(u16 offset, u32 value);
};

extern const struct tvrl_fpga_accessors tvrl_fpga_io_accessors;
extern const struct tvrl_fpga_accessors tvrl_fpga_mem_accessors;

/* The accessors in use; they start as the port-I/O set. */
extern u16 (*tvrl_pci_ctrl_read)(u16 offset);
extern void (*tvrl_pci_ctrl_write)(u16 offset, u16 value);
extern void (*tvrl_pci_ctrl_write32)(u16 offset, u32 value);
extern u32 (*tvrl_pci_sd_read)(u16 offset);
extern void (*tvrl_pci_sd_write)(u16 offset, u32 value);

/* Makes set the accessors in use. */
void tvrl_fpga_select_accessors(const struct tvrl_fpga_accessors *set);

u16 fpga_ctrl_read_io(u16 offset);
void fpga_ctrl_write_io(u16 offset, u16 value);
void fpga_ctrl_write32_io(u16 offset, u32 value);
u32 fpga_sd_read_io(u16 offset);
void fpga_sd_write_io(u16 offset, u32 value);

u16 fpga_ctrl_read_mem(u16 offset);
void fpga_ctrl_write_mem(u16 offset, u16 value);
void fpga_ctrl_write32_mem(u16 offset, u32 value);
u32 fpga_sd_read_mem(u16 offset);
void fpga_sd_write_mem(u16 offset, u32 value);

#endif
