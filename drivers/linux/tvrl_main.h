/* Module-wide state of the card the module serves (one card at most) and its
 * parameters. */
#ifndef TVRL_MAIN_H
#define TVRL_MAIN_H

#include <linux/io.h>
#include <linux/types.h>
#include <linux/wait.h>

#include "tvrl_fpga_io.h"
#include "tvrl_tpm.h"

extern bool tvrl_dev_found;
/* The port bases and the window mapping are the register accessors'
 * (tvrl_fpga_io.h). */
extern unsigned long tvrl_io_len;
extern unsigned long tvrl_sd_len;
extern unsigned long tvrl_mem_base, tvrl_mem_len;
/* Kept at full width: interrupt numbers above 255 are common. Its address is
 * the handler's cookie on the shared line. */
extern unsigned int tvrl_int_line;

extern int lb_irq_served;
extern wait_queue_head_t lb_irq_completion;

/* Module parameters. */
extern char *sd_blkdev_name;
extern bool no_sd_hs;
extern bool no_dma;

#endif
