/*
 * Splits interrupt handling between two levels. The ISR records the controller and SD master
 * status, claims the interrupt only when a status bit is enabled in the mask, masks every source
 * and queues the DPC. The DPC runs the SD master handler and then restores the Windows interrupt
 * mask.
 */
#include "win_driver.h"

#include "tvrl_regs.h"
#include "tvrl_sdm_regs.h"

BOOLEAN win_isr(PKINTERRUPT interrupt, PVOID context)
{
	struct win_fdo_extension *ext = context;

	(void)interrupt;
	ext->irq_count++;
	ext->isr_status = win_ctrl_read(ext, FPGA_REG_STATUS);
	ext->isr_sd_status = win_sd_read(ext, SDM_REG_STATUS);
	if (!(ext->isr_status & win_ctrl_read(ext, FPGA_REG_IRQ_MASK)))
		return FALSE;
	IoRequestDpc(ext->self, NULL, ext);
	/* Masked until the DPC has run, so the device cannot interrupt again meanwhile. */
	win_ctrl_write(ext, FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_NONE);
	/* A pending reply is left to the command channel, which acknowledges
	 * its own frames. */
	if (ext->isr_status & FPGA_ST_LOOPBACK_IRQ)
		win_ctrl_write(ext, FPGA_REG_STATUS, FPGA_CTL_LOOPBACK_ACK);
	return TRUE;
}

void win_dpc(PKDPC dpc, PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
	struct win_fdo_extension *ext = context;

	(void)dpc;
	(void)device;
	(void)irp;
	if (ext->isr_status & FPGA_ST_SD_IRQ)
		win_sd_master_irq_handler(ext);
	/* Reopens interrupts only after the SD work is done. */
	win_ctrl_write(ext, FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_WINDOWS);
}
