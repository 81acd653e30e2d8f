/* SD and MMC commands on the SD master, written once for both drivers: the
 * command numbers and card-status bits they use, and the issue of a command
 * with the wait for and check of its response.
 *
 * A driver describes how it reaches the controller's registers, its command
 * status and its waits in a struct sd_cmd_link; the functions below do the
 * rest. Numbers follow the SD Physical Layer and MMC specifications.
 */
#ifndef TVRL_SD_CMD_H
#define TVRL_SD_CMD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Commands. */
#define SD_CMD_GO_IDLE_STATE 0
#define SD_CMD_SEND_OP_COND 1 /* MMC */
#define SD_CMD_ALL_SEND_CID 2
#define SD_CMD_SEND_RELATIVE_ADDR 3
#define SD_CMD_SWITCH_FUNC 6
#define SD_CMD_SELECT_CARD 7
#define SD_CMD_SEND_IF_COND 8
#define SD_CMD_SEND_CSD 9
#define SD_CMD_STOP_TRANSMISSION 12
#define SD_CMD_SEND_STATUS 13
#define SD_CMD_SET_BLOCKLEN 16
#define SD_CMD_READ_SINGLE_BLOCK 17
#define SD_CMD_READ_MULTIPLE_BLOCK 18
#define SD_CMD_WRITE_BLOCK 24
#define SD_CMD_WRITE_MULTIPLE_BLOCK 25
#define SD_CMD_APP_CMD 55
/* Application commands, each after SD_CMD_APP_CMD. */
#define SD_ACMD_SET_BUS_WIDTH 6
#define SD_ACMD_SD_SEND_OP_COND 41
#define SD_ACMD_SET_CLR_CARD_DETECT 42
#define SD_ACMD_SEND_SCR 51

/* Card status of a short response: the card expects an application command
 * next, and its state with ready-for-data (bits 12:8). */
#define SD_R1_APP_CMD 0x20
#define SD_R1_STATE_MASK 0x1F00
#define SD_R1_STATE_IDENT 0x500
#define SD_R1_STATE_STBY 0x700
#define SD_R1_STATE_TRAN 0x900

/* The OCR: power-up finished, a high-capacity card (asked for by a host
 * that takes one), and the voltage window 2.7-3.6 V. */
#define SD_OCR_READY 0x80000000
#define SD_OCR_HIGH_CAPACITY 0x40000000
#define SD_OCR_VOLTAGES 0x00FF8000

/* SD_CMD_SEND_IF_COND's argument, echoed by a card of version 2.00 or later:
 * 2.7-3.6 V and the check pattern 0xAA. */
#define SD_IF_COND_CHECK 0x1AA

/* SD_ACMD_SET_BUS_WIDTH's argument for the 4-bit bus. */
#define SD_BUS_WIDTH_4 2

/* The addressed commands' argument for an MMC card, whose address the host
 * assigns. */
#define SD_MMC_RCA 0x10000
/* The RCA in a response to SD_CMD_SEND_RELATIVE_ADDR. */
#define SD_RCA_MASK 0xFFFF0000

/* Response kinds. */
#define SD_RESP_NONE 0
#define SD_RESP_SHORT 1
#define SD_RESP_LONG 2

/* A short response that echoes another command's index. */
#define SD_RESP_WRONG_INDEX ((int)0x8FFFFFFF)
/* A response result that counts as failed: bit 0 or bit 2 set (-1 and
 * SD_RESP_WRONG_INDEX have both). */
#define SD_RESP_FAILED(r) (((uint32_t)(r)) & 5)

/* How long the controller may stay busy before a command is issued. */
#define SD_CMD_BUSY_LIMIT_MS 1000

/* A command's bit in sd_cmd_link.unechoed. */
#define SD_CMD_BIT(index) (1ull << (index))
/* The OCR responses of ACMD41 and CMD1 carry no command index. */
#define SD_CMD_UNECHOED_OCR \
	(SD_CMD_BIT(SD_ACMD_SD_SEND_OP_COND) | SD_CMD_BIT(SD_CMD_SEND_OP_COND))

struct sd_cmd_link {
	uint32_t (*read)(void *ctx, uint16_t reg);
	void (*write)(void *ctx, uint16_t reg, uint32_t value);
	/* A clock in milliseconds, for the controller-busy limit. */
	uint64_t (*now_ms)(void *ctx);
	/* Gives the processor up between two looks at a busy controller. */
	void (*pause)(void *ctx);
	/* Under the command lock: writes ack to SDM_REG_INT_CLEAR and sets the
	 * command events gathered by the interrupt work to 0. */
	void (*clear_events)(void *ctx, uint32_t ack);
	/* Waits as the driver waits for a response: until the gathered command
	 * events hold one of SDM_ST_CMD_END, or the wait ends without (time-out
	 * or signal). Returns the gathered events as they are then. */
	uint32_t (*wait_events)(void *ctx);
	/* Orders the argument's write before the command word's; NULL where
	 * port writes are not reordered. */
	void (*store_fence)(void *ctx);
	/* Commands whose short response is taken whatever index it echoes
	 * (SD_CMD_BIT of each). */
	uint64_t unechoed;
};

/* Issues one command: 0, or -1 when the controller stays busy for
 * SD_CMD_BUSY_LIMIT_MS. */
int sd_cmd_issue(const struct sd_cmd_link *link, void *ctx, uint8_t index,
		 uint32_t arg, int kind);

/* Waits for the response of command index: 0 with the response in resp (one
 * word, four for a long one); -1 without one; the command status when the card
 * gave no good response; SD_RESP_WRONG_INDEX. */
int sd_cmd_response(const struct sd_cmd_link *link, void *ctx, uint8_t index,
		    int kind, uint32_t *resp);

#ifdef __cplusplus
}
#endif

#endif
