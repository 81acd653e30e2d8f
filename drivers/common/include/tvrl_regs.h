/* Register interface of the card's FPGA: the control block (16-bit registers
 * at the BAR0 ports or at the start of the BAR2 window), its status bits and
 * control words, the interrupt masks the drivers use and the revision limits.
 */
#ifndef TVRL_REGS_H
#define TVRL_REGS_H

/* Control block offsets (BAR0 port offset = BAR2 window offset). */
#define FPGA_REG_LOOPBACK 0
#define FPGA_REG_REVISION 2
#define FPGA_REG_STATUS 4
#define FPGA_REG_IRQ_MASK 6
#define FPGA_REG_HRNG_DATA 10
#define FPGA_REG_FIFO 12
#define FPGA_REG_26 26
#define FPGA_REG_28 28
#define FPGA_REG_DMA_ADDR 40 /* 32-bit */
#define FPGA_REG_DMA_BLOCKS 44

/* Status bits, read from FPGA_REG_STATUS. */
#define FPGA_ST_HRNG_READY 0x0004
#define FPGA_ST_TX_READY 0x0008
#define FPGA_ST_RX_EMPTY 0x0010
#define FPGA_ST_REPLY_READY 0x0040
#define FPGA_ST_SD_IRQ 0x0400
#define FPGA_ST_DMA_BUSY 0x0800
#define FPGA_ST_DMA_IRQ 0x1000
#define FPGA_ST_LOOPBACK_IRQ 0x8000

/* Control words, written one at a time to FPGA_REG_STATUS. */
#define FPGA_CTL_DOORBELL 0x0101
#define FPGA_CTL_REPLY_ACK 0x0201
#define FPGA_CTL_FIFO_RESET 0x0301
#define FPGA_CTL_LOOPBACK_IRQ 0x0102
#define FPGA_CTL_LOOPBACK_ACK 0x0202
#define FPGA_CTL_DMA_ACK 0x0204
#define FPGA_CTL_DMA_START 0x0500 /* the low bit selects the direction */
#define FPGA_CTL_DMA_STOP 0x0600

/* Interrupt masks written to FPGA_REG_IRQ_MASK. */
#define FPGA_IRQ_MASK_NONE 0x0000
#define FPGA_IRQ_MASK_LOOPBACK_TEST 0x8000
#define FPGA_IRQ_MASK_LINUX 0x9400   /* loopback, DMA done, SD master */
#define FPGA_IRQ_MASK_WINDOWS 0x0400 /* SD master */

/* FPGA revisions. */
#define FPGA_REV_MIN 0xD004	   /* older revisions are refused */
#define FPGA_REV_MEM_WINDOW 0xD007 /* BAR2 window, DMA, high-speed microSD */

/* BAR2 window layout: the control block at 0, the SD master behind it. */
#define FPGA_WINDOW_CTRL_OFFSET 0
#define FPGA_WINDOW_SD_OFFSET 256

#endif
