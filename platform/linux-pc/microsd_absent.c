/*
 * The module as this PC loads it has no microSD block device yet: a card
 * change has no disk to revalidate and remove has none to clean up.
 */
#include "tvrl_blkdev.h"

void tvrl_revalidate_blkdev(void)
{
}

void tvrl_blkdev_cleanup(void)
{
}
