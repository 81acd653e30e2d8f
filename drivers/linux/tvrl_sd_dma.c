// SPDX-License-Identifier: GPL-2.0
/*
 * The FPGA's DMA engine of the microSD path: it moves one mapped segment at a
 * time; the interrupt work chains the next one.
 */
#include <asm/barrier.h>
#include <linux/dma-mapping.h>

#include "tvrl_main.h"
#include "tvrl_regs.h"
#include "tvrl_sd_master.h"

static enum dma_data_direction sd_dma_direction(u8 to_card)
{
	return to_card ? DMA_TO_DEVICE : DMA_FROM_DEVICE;
}

// The scatterlist holds at most SD_DMA_MAX_SEGMENTS entries. The bus segments returned by
// dma_map_sg drive sd_dma_run, while the mapped entry count is kept for dma_unmap_sg. The result
// is -1 when nothing was mapped.
int sd_dma_map_request(struct request_queue *q, struct request *req,
		       u8 direction)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	int entries;

	sg_init_table(sd->sg, SD_DMA_MAX_SEGMENTS);
	entries = blk_rq_map_sg(q, req, sd->sg);
	sd->dma_to_card = direction;
	sd->dma_next_segment = 0;
	sd->dma_mapped_entries = entries;
	sd->dma_segments = 0;
	if (entries > 0)
		sd->dma_segments = dma_map_sg(&sd->pdev->dev, sd->sg, entries,
					      sd_dma_direction(direction));
	return sd->dma_segments ? 0 : -1;
}

// Each call starts one segment. A call is refused when every segment has been started or the
// engine is busy, and dma_runs also counts refused calls.
int sd_dma_run(u8 direction)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;
	struct scatterlist *seg;

	sd->dma_runs++;
	if (sd->dma_next_segment >= sd->dma_segments ||
	    (tvrl_pci_ctrl_read(FPGA_REG_STATUS) & FPGA_ST_DMA_BUSY))
		return -1;
	seg = &sd->sg[sd->dma_next_segment];
	sd->dma_to_card = direction;
	// Only the low 32 bits of the bus address are written. The length is given in whole 512-byte
	// blocks, truncated.
	tvrl_pci_ctrl_write32(FPGA_REG_DMA_ADDR, (u32)sg_dma_address(seg));
	tvrl_pci_ctrl_write(FPGA_REG_DMA_BLOCKS, (u16)(sg_dma_len(seg) / 512));
	// Orders the address and length writes before the start command.
	wmb();
	tvrl_pci_ctrl_write(FPGA_REG_STATUS, direction
						     ? FPGA_CTL_DMA_START
						     : FPGA_CTL_DMA_START | 1);
	sd->dma_next_segment++;
	return 0;
}

int sd_dma_stop(void)
{
	struct tvrl_sd_master_dev *sd = &tvrl_sd_master_dev;

	tvrl_pci_ctrl_write(FPGA_REG_STATUS, FPGA_CTL_DMA_STOP);
	// Unmapping happens only while a mapping exists. Zeroing dma_segments makes a second stop only
	// halt the engine.
	if (sd->dma_segments)
		dma_unmap_sg(&sd->pdev->dev, sd->sg, sd->dma_mapped_entries,
			     sd_dma_direction(sd->dma_to_card));
	sd->dma_segments = 0;
	return 0;
}
