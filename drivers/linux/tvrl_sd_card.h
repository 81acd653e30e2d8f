/* The SD and MMC card commands with their tries, and the card's
 * identification and configuration. */
#ifndef TVRL_SD_CARD_H
#define TVRL_SD_CARD_H

#include <linux/types.h>

#include "tvrl_sd_cmd.h"

/* One issue of a command and its response: 0 when the response is good and
 * shows the state (bits 12:8; 0 takes any), -1 for another state, else the
 * response result. *unsent when the command could not be issued. */
int sd_cmd_once(u8 index, u32 arg, int kind, u32 state, u32 *resp,
		bool *unsent);
/* sd_cmd_once up to 400 times: 0 on the first success, else the last result;
 * a send failure ends the tries. */
int sd_cmd_tried(u8 index, u32 arg, int kind, u32 state, u32 *resp);
/* CMD55 before an application command, with APP_CMD demanded, 400 tries: 0
 * when the card took it; *unsent as for one issue. */
int sd_send_acmd(bool *unsent);

/* The argument of addressed commands: the RCA, SD_MMC_RCA for an MMC card. */
u32 sd_card_address(void);
/* CMD0: 0 once the controller sent it, -1 otherwise. */
int sd_go_idle_state(void);
/* CMD13 until the card is in the transfer state (5 s at most); any failure
 * sends CMD12 first. */
int sd_check_status(void);
int sd_send_stop(void);
int sd_set_block_length(void);
int sd_send_acmd_bus_width(void);
int sd_send_acmd_set_clr_card_detect(u32 x);
/* CMD6 after a status check: 0 when the card answered in the transfer
 * state. */
int sd_send_switch_func(u32 arg);

/* The command argument for a transfer of count sectors from sector: 0 with
 * *arg set, -1 when the sectors are not all on the card. */
int sd_sector_arg(u32 sector, u32 count, u32 *arg);
/* The data commands; -1 for sectors beyond the card, before anything is sent.
 * CMD24 and CMD25 report no other failure: their data phase decides. */
int sd_send_read_block(u32 sector);
int sd_send_read_multiple_block(u32 sector, u32 count);
int sd_send_write_block(u32 sector);
int sd_send_write_multiple_block(u32 sector, u32 count);

/* Identifies and configures the card in the slot: 0 with the card valid, or
 * the failing step's result (-1 when no card answers). */
int tvrl_sd_card_configure(void);
/* Fastest divider from first on at which the card takes the 4-bit bus: 0, or
 * the last failure. */
int tvrl_sd_card_adjust_speed(u8 first);

#endif
