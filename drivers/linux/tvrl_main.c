// SPDX-License-Identifier: GPL-2.0
/*
 * Module frame of tvrl_tpm: load and unload, parameters, and the state of the
 * one card served.
 */
#include <linux/module.h>
#include <linux/moduleparam.h>

#include "tvrl_main.h"
#include "tvrl_pci.h"

// Set only at the end of a successful probe and cleared first in remove; while it is set, probe
// refuses any further card.
bool tvrl_dev_found;
unsigned long tvrl_io_len;
unsigned long tvrl_sd_len;
unsigned long tvrl_mem_base, tvrl_mem_len;
unsigned int tvrl_int_line;

// Set to 1 by the interrupt handler when it acknowledges the loopback interrupt; probe's interrupt
// test waits for it on lb_irq_completion.
int lb_irq_served;
DECLARE_WAIT_QUEUE_HEAD(lb_irq_completion);

char *sd_blkdev_name = "tvrl_sd";
bool no_sd_hs;
bool no_dma;

module_param(sd_blkdev_name, charp, 0);
MODULE_PARM_DESC(sd_blkdev_name,
		 "name of the microSD block device (default \"tvrl_sd\")");
module_param(no_sd_hs, bool, 0);
MODULE_PARM_DESC(
	no_sd_hs,
	"disable high-speed card support (SDR25 mode) for SD-card transfers");
// Users set no_sd_dma; the code reads no_dma.
module_param_named(no_sd_dma, no_dma, bool, 0);
MODULE_PARM_DESC(no_sd_dma, "disable DMA support for SD-card data transfers");

// Load and unload only register and unregister the PCI driver.
module_init(tvrl_pci_init);
module_exit(tvrl_pci_exit);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Tavrel-K2 trusted-boot card");
