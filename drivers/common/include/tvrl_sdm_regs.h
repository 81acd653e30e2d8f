/* Register interface of the card's SD-master host controller: 32-bit registers
 * at the BAR1 ports, or at FPGA_WINDOW_SD_OFFSET in the BAR2 window.
 */
#ifndef TVRL_SDM_REGS_H
#define TVRL_SDM_REGS_H

#define SDM_REG_CONTROL 0
#define SDM_REG_CLOCK 4
#define SDM_REG_ARGUMENT 8
#define SDM_REG_COMMAND 12
#define SDM_REG_RESP_INDEX 16
#define SDM_REG_RESPONSE 20 /* words 0 to 3 at 20, 24, 28, 32 */
#define SDM_REG_DATA_TIMEOUT 36
#define SDM_REG_DATA_LENGTH 40
#define SDM_REG_DATA_CONTROL 44
#define SDM_REG_STATUS 52
#define SDM_REG_INT_CLEAR 56
#define SDM_REG_INT_ENABLE 60
#define SDM_REG_FIFO 68

#define SDM_CTL_ENABLE 0x1
#define SDM_CTL_START 0x2
#define SDM_CTL_MMC 0x40

#define SDM_CLK_DIVIDER_MASK 0xFF
#define SDM_CLK_ON 0x100
#define SDM_CLK_HIGH_SPEED 0x400
#define SDM_CLK_BUS4 0x800

#define SDM_ST_CMD_ERROR 0x1
#define SDM_ST_DATA_ERRORS 0x23A
#define SDM_ST_CMD_TIMEOUT 0x4
#define SDM_ST_CMD_DONE 0x40
#define SDM_ST_CMD_SENT 0x80
#define SDM_ST_DATA_END 0x800
#define SDM_ST_CMD_BUSY 0x1000
#define SDM_ST_DATA_BUSY 0x6000
#define SDM_ST_TX_FLUSH_BUSY 0x2000
#define SDM_ST_FIFO 0x1F8000
#define SDM_ST_RX_256 0x10000
#define SDM_ST_RX_512 0x40000
#define SDM_ST_TX_512 0x80000
#define SDM_ST_TX_NOT_EMPTY 0x200000
#define SDM_ST_RX_NOT_EMPTY 0x400000
#define SDM_ST_CARD_PRESENT 0x800000
#define SDM_ST_WRITE_PROTECT 0x1000000
#define SDM_ST_CARD_ABSENT 0x2000000
#define SDM_ST_CARD_CHANGE (SDM_ST_CARD_PRESENT | SDM_ST_CARD_ABSENT)
#define SDM_ST_CMD_BITS                                            \
	(SDM_ST_CMD_ERROR | SDM_ST_CMD_TIMEOUT | SDM_ST_CMD_DONE | \
	 SDM_ST_CMD_SENT)

#define SDM_ST_CMD_END (SDM_ST_CMD_ERROR | SDM_ST_CMD_TIMEOUT | SDM_ST_CMD_DONE)

/* The command word: index, response kind and start. */
#define SDM_CMD_INDEX_MASK 0x3F
#define SDM_CMD_RESP_SHORT 0x40
#define SDM_CMD_RESP_LONG 0xC0
#define SDM_CMD_START 0x400

#define SDM_INT_CLEAR_ALL 0x7FF
/* Interrupt-enable groups of a data phase, and the masks that end them. */
#define SDM_INT_TX 0x8081A /* TX_512, DATA_END, data errors 0x10, 0x8, 0x2 */
#define SDM_INT_TX_OFF 0xFFF7F7E5
#define SDM_INT_RX 0x40A2A /* RX_512, DATA_END, data errors 0x200, 0x20, 0x8, 0x2 */
#define SDM_INT_RX_OFF 0xFFFBF5D5
#define SDM_INT_RX_256 0x10A2A /* the same with RX_256 */
#define SDM_INT_RX_256_OFF 0xFFFEF5D5
#define SDM_INT_DMA_READ 0x22A	/* data errors only */
#define SDM_INT_DMA_WRITE 0x81A /* DATA_END and data errors */
/* Every card-change enable off. */
#define SDM_INT_CARD_CHANGE_OFF 0xFD7FFFFF
/* Enabled after start-up: card insertion and the command bits. */
#define SDM_INT_STARTUP 0x8000C5

#define SDM_DATA_STOP 0
#define SDM_DATA_TX_FLUSH 0x05
#define SDM_DATA_READ_BLOCKS 0x93
#define SDM_DATA_WRITE_BLOCKS 0x91
#define SDM_DATA_READ_SCR 0x87
#define SDM_DATA_READ_SWITCH 0x07
/* A data-control bit: the data phase runs from the card to the host. */
#define SDM_DATA_CARD_TO_HOST 0x2

#endif
