/*
 * Two interchangeable sets of FPGA register accessors. One adds the offset to the BAR0 or BAR1
 * port base and uses inw, outw, outl and inl. The other adds it to the BAR2 mapping plus the
 * control or SD window offset and uses ioread and iowrite. Control registers are read 16 bits wide
 * and written 16 or 32 bits wide; the SD master's registers are 32 bits both ways. The global
 * pointers name the set in use, and tvrl_fpga_select_accessors overwrites all five from a chosen
 * table.
 */
#include "tvrl_fpga_io.h"

#include <asm/io.h>

#include "tvrl_regs.h"

unsigned long tvrl_io_base;
unsigned long tvrl_sd_base;
void __iomem *tvrl_mem_mapped;

u16 fpga_ctrl_read_io(u16 offset)
{
	return inw(tvrl_io_base + offset);
}

void fpga_ctrl_write_io(u16 offset, u16 value)
{
	outw(value, tvrl_io_base + offset);
}

void fpga_ctrl_write32_io(u16 offset, u32 value)
{
	outl(value, tvrl_io_base + offset);
}

u32 fpga_sd_read_io(u16 offset)
{
	return inl(tvrl_sd_base + offset);
}

void fpga_sd_write_io(u16 offset, u32 value)
{
	outl(value, tvrl_sd_base + offset);
}

static void __iomem *ctrl_window(u16 offset)
{
	/* The u8 cast makes both offset and the window offset count in bytes. */
	return (u8 __iomem *)tvrl_mem_mapped + FPGA_WINDOW_CTRL_OFFSET + offset;
}

static void __iomem *sd_window(u16 offset)
{
	return (u8 __iomem *)tvrl_mem_mapped + FPGA_WINDOW_SD_OFFSET + offset;
}

u16 fpga_ctrl_read_mem(u16 offset)
{
	return ioread16(ctrl_window(offset));
}

void fpga_ctrl_write_mem(u16 offset, u16 value)
{
	iowrite16(value, ctrl_window(offset));
}

void fpga_ctrl_write32_mem(u16 offset, u32 value)
{
	iowrite32(value, ctrl_window(offset));
}

u32 fpga_sd_read_mem(u16 offset)
{
	return ioread32(sd_window(offset));
}

void fpga_sd_write_mem(u16 offset, u32 value)
{
	iowrite32(value, sd_window(offset));
}

const struct tvrl_fpga_accessors tvrl_fpga_io_accessors = {
	.ctrl_read = fpga_ctrl_read_io,
	.ctrl_write = fpga_ctrl_write_io,
	.ctrl_write32 = fpga_ctrl_write32_io,
	.sd_read = fpga_sd_read_io,
	.sd_write = fpga_sd_write_io,
};

const struct tvrl_fpga_accessors tvrl_fpga_mem_accessors = {
	.ctrl_read = fpga_ctrl_read_mem,
	.ctrl_write = fpga_ctrl_write_mem,
	.ctrl_write32 = fpga_ctrl_write32_mem,
	.sd_read = fpga_sd_read_mem,
	.sd_write = fpga_sd_write_mem,
};

u16 (*tvrl_pci_ctrl_read)(u16 offset) = fpga_ctrl_read_io;
void (*tvrl_pci_ctrl_write)(u16 offset, u16 value) = fpga_ctrl_write_io;
void (*tvrl_pci_ctrl_write32)(u16 offset, u32 value) = fpga_ctrl_write32_io;
u32 (*tvrl_pci_sd_read)(u16 offset) = fpga_sd_read_io;
void (*tvrl_pci_sd_write)(u16 offset, u32 value) = fpga_sd_write_io;

/* The five pointers change one after another, not as one step. */
void tvrl_fpga_select_accessors(const struct tvrl_fpga_accessors *set)
{
	tvrl_pci_ctrl_read = set->ctrl_read;
	tvrl_pci_ctrl_write = set->ctrl_write;
	tvrl_pci_ctrl_write32 = set->ctrl_write32;
	tvrl_pci_sd_read = set->sd_read;
	tvrl_pci_sd_write = set->sd_write;
}
