/* The microSD block device, as the PCI binding calls it. */
#ifndef TVRL_BLKDEV_H
#define TVRL_BLKDEV_H

/* Card-change callback of the SD master: queues the card's (re)configuration.
 * Called from interrupt context. */
void tvrl_revalidate_blkdev(void);
/* Removes the disk, if any, and waits for pending card-change work; called by
 * remove. */
void tvrl_blkdev_cleanup(void);

#endif
