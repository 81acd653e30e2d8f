/* The SD-master controller of the microSD slot: start-up and the interrupt work
 * that the DPC runs. */
#ifndef WIN_SD_MASTER_H
#define WIN_SD_MASTER_H

#include "win_driver.h"

void win_sd_tx_disable(struct win_fdo_extension *ext);
void win_sd_rx_disable(struct win_fdo_extension *ext);

/* st: the enabled status bits the interrupt saw. */
void win_sd_card_change_isr(ULONG st, struct win_fdo_extension *ext);
void win_sd_data_error_isr(ULONG st, struct win_fdo_extension *ext);
void win_sd_fifo_isr(struct win_fdo_extension *ext);

#endif
