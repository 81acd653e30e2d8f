/* The SD-master controller of the microSD slot: start-up, commands, the card's
 * configuration, buffer transfers and the interrupt work that the DPC runs. */
#ifndef WIN_SD_MASTER_H
#define WIN_SD_MASTER_H

#include "tvrl_sd_cmd.h"
#include "tvrl_sd_values.h"
#include "win_driver.h"

#define WIN_SD_CARD_NONE TVRL_SD_CARD_NONE
#define WIN_SD_CARD_MMC TVRL_SD_CARD_MMC
#define WIN_SD_CARD_SD TVRL_SD_CARD_SD
#define WIN_SD_CARD_SDHC TVRL_SD_CARD_SDHC

/* Response kinds and results of win_sd_send_cmd and win_sd_get_cmd_resp. */
#define WIN_SD_RESP_NONE SD_RESP_NONE
#define WIN_SD_RESP_SHORT SD_RESP_SHORT
#define WIN_SD_RESP_LONG SD_RESP_LONG
#define WIN_SD_RESP_WRONG_INDEX SD_RESP_WRONG_INDEX
#define WIN_SD_RESP_FAILED(r) SD_RESP_FAILED(r)

#define WIN_SD_DIVIDER_IDENT 0x51
#define WIN_SD_FLUSH_POLLS 1000

/* A pause of 1 ms between polls. */
void win_sd_pause(void);
/* 0 once (register & mask) == value, -1 after polls pauses of 1 ms. */
int win_sd_wait(struct win_fdo_extension *ext, USHORT reg, ULONG mask,
		ULONG value, int polls);
/* The transmit FIFO pushed out, then the receive FIFO drained: 0, or -1 when
 * the controller does not move. */
int win_sd_flush_fifos(struct win_fdo_extension *ext);
/* The system time in 100-ns units, at the resolution of the tick. */
LONGLONG win_sd_now(void);

void win_sd_tx_enable(struct win_fdo_extension *ext);
void win_sd_tx_disable(struct win_fdo_extension *ext);
void win_sd_rx_enable(struct win_fdo_extension *ext);
void win_sd_rx_disable(struct win_fdo_extension *ext);

/* The command events gathered since the last command was issued. */
ULONG win_sd_cmd_status(struct win_fdo_extension *ext);
/* sd_cmd_issue and sd_cmd_response (tvrl_sd_cmd.h) on this controller: the
 * response is waited for in waits of 500 ms, until one times out. */
int win_sd_send_cmd(struct win_fdo_extension *ext, UCHAR index, ULONG arg,
		    int kind);
int win_sd_get_cmd_resp(struct win_fdo_extension *ext, UCHAR index, int kind,
			PULONG resp);

/* CMD55 with APP_CMD demanded: 0 when the card took it; *unsent when the
 * command could not be issued. */
int win_sd_send_acmd(struct win_fdo_extension *ext, BOOLEAN *unsent);
int win_sd_send_stop(struct win_fdo_extension *ext);
/* CMD13 until the card is in the transfer state, 5 s at most; a failure sends
 * CMD12 first. */
int win_sd_check_status(struct win_fdo_extension *ext);
int win_sd_set_block_length(struct win_fdo_extension *ext);
int win_sd_send_acmd_bus_width(struct win_fdo_extension *ext);
/* The argument of a transfer of count sectors from sector: 0, or -1 when the
 * sectors are not all on the card. */
int win_sd_sector_arg(struct win_fdo_extension *ext, ULONG sector, ULONG count,
		      PULONG arg);
/* CMD17, CMD18, CMD24 or CMD25: -1 for sectors beyond the card; the writes
 * report no other failure, their data phase decides. */
int win_sd_send_data_cmd(struct win_fdo_extension *ext, UCHAR index,
			 ULONG sector, ULONG count);

/* Identifies and configures the card in the slot into card (the extension's
 * record): 0 with the card valid, or the failing step's result. */
int win_sd_card_configure(struct win_sd_card *card,
			  struct win_fdo_extension *ext);

NTSTATUS win_sd_read_block(struct win_fdo_extension *ext, PUCHAR buffer,
			   ULONG sector);
NTSTATUS win_sd_write_block(struct win_fdo_extension *ext, PUCHAR buffer,
			    ULONG sector);
NTSTATUS win_sd_read_multiple_block(struct win_fdo_extension *ext,
				    PUCHAR buffer, ULONG sector, ULONG count);
NTSTATUS win_sd_write_multiple_block(struct win_fdo_extension *ext,
				     PUCHAR buffer, ULONG sector, ULONG count);

/* st: the enabled status bits the interrupt saw. */
void win_sd_card_change_isr(ULONG st, struct win_fdo_extension *ext);
void win_sd_data_error_isr(ULONG st, struct win_fdo_extension *ext);
void win_sd_fifo_isr(struct win_fdo_extension *ext);

#endif
