// SPDX-License-Identifier: GPL-2.0
/*
 * The microSD card as a removable block device. A card change registers the
 * disk for the new card, or removes it once nobody holds it open; requests are
 * served one at a time by the work queue "tvrl_sd_ioq".
 *
 * Card changes are counted: the disk remembers the count it was made after,
 * so a removal and an insertion that both come before the card-change work
 * runs still replace the disk, and requests for a card that has gone fail at
 * once.
 */
#include <linux/atomic.h>
#include <linux/blkdev.h>
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/genhd.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/semaphore.h>
#include <linux/string.h>
#include <linux/workqueue.h>

#include "tvrl_blkdev.h"
#include "tvrl_blkdev_int.h"
#include "tvrl_main.h"
#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_xfer.h"
#include "tvrl_sdm_regs.h"

#define BLKDEV_MINORS 16
#define CARD_SETTLE_MS 300
#define CONFIGURE_TRIES 3

struct tvrl_blkdev tvrl_blkdev;

static u32 blkdev_valid;
static atomic_t blkdev_open_count = ATOMIC_INIT(0);
static u32 blkdev_registered;
static int blkdev_major;
static u32 blkdev_unloading;
static DEFINE_SEMAPHORE(blkdev_reg);
static DEFINE_SEMAPHORE(open_release_mutex);
static atomic_t card_changes = ATOMIC_INIT(0);

static void blkdev_main_task_func(struct work_struct *work);
static void revalidate_blkdev_task_func(struct work_struct *work);
static void unregister_blkdev_task_func(struct work_struct *work);
static DECLARE_WORK(blkdev_main_task, blkdev_main_task_func);
static DECLARE_WORK(revalidate_blkdev_task, revalidate_blkdev_task_func);
static DECLARE_WORK(unregister_blkdev_task, unregister_blkdev_task_func);

static int tvrl_blkdev_open(struct block_device *bdev, fmode_t mode);
static void tvrl_blkdev_release(struct gendisk *disk, fmode_t mode);

static const struct block_device_operations tvrl_bops = {
	.open = tvrl_blkdev_open,
	.release = tvrl_blkdev_release,
	.ioctl = tvrl_blkdev_ioctl,
	.getgeo = tvrl_blkdev_getgeo,
	.owner = THIS_MODULE,
};

/* False once teardown has begun: no card change is handled any more. */
static bool blkdev_card_watched(void)
{
	return READ_ONCE(tvrl_sd_master_dev.card_change_cb) ==
	       tvrl_revalidate_blkdev;
}

/* The card the disk was made for has been taken out or exchanged since. */
static bool blkdev_card_changed(void)
{
	return tvrl_blkdev.generation != atomic_read(&card_changes);
}

void tvrl_revalidate_blkdev(void)
{
	atomic_inc(&card_changes);
	schedule_work(&revalidate_blkdev_task);
}

/* With the queue lock held: the next request the card can serve, after those
 * it cannot have been ended with -EIO; NULL when none is left. */
static struct request *blkdev_next_request(struct request_queue *q)
{
	struct request *req;

	while ((req = blk_fetch_request(q)) != NULL) {
		if (req->cmd_type != REQ_TYPE_FS)
			pr_notice("only FS block requests are supported.\n");
		else if (rq_data_dir(req) && tvrl_blkdev.read_only)
			pr_notice("device is in write protected mode.\n");
		else
			return req;
		__blk_end_request_all(req, -EIO);
	}
	return NULL;
}

static bool blkdev_serving(void)
{
	return !blkdev_unloading && blkdev_valid && !blkdev_card_changed();
}

static void tvrl_blkdev_request(struct request_queue *q)
{
	struct request *req;

	if (!blkdev_serving()) {
		while ((req = blk_fetch_request(q)) != NULL)
			__blk_end_request_all(req, -EIO);
		return;
	}
	if (tvrl_blkdev.current_req)
		return;
	req = blkdev_next_request(q);
	if (req) {
		tvrl_blkdev.current_req = req;
		queue_work(tvrl_blkdev.wq, &blkdev_main_task);
	}
}

/* The servers end every request they take on; one without data, which they
 * would leave alone, is ended here. */
static void blkdev_serve(struct request_queue *q, struct request *req)
{
	if (!blkdev_serving() || !sd_request_has_data(req))
		blk_end_request_all(req, -EIO);
	else if (rq_data_dir(req))
		tvrl_sd_write_blk_req(q, req);
	else
		tvrl_sd_read_blk_req(q, req);
}

static void blkdev_main_task_func(struct work_struct *work)
{
	struct request_queue *q = tvrl_blkdev.queue;
	struct request *req;
	unsigned long flags;

	for (;;) {
		spin_lock_irqsave(&tvrl_blkdev.lock, flags);
		req = tvrl_blkdev.current_req;
		if (!req && !blkdev_unloading)
			req = blkdev_next_request(q);
		tvrl_blkdev.current_req = req;
		spin_unlock_irqrestore(&tvrl_blkdev.lock, flags);
		if (!req)
			return;
		blkdev_serve(q, req);
		spin_lock_irqsave(&tvrl_blkdev.lock, flags);
		tvrl_blkdev.current_req = NULL;
		spin_unlock_irqrestore(&tvrl_blkdev.lock, flags);
	}
}

static int tvrl_blkdev_open(struct block_device *bdev, fmode_t mode)
{
	unsigned long flags;
	u32 read_only;
	int ret = 0;

	down(&open_release_mutex);
	if (!blkdev_valid || blkdev_card_changed()) {
		pr_err("Trying to open device while it is not valid yet.\n");
		ret = -EBUSY;
		goto out;
	}
	spin_lock_irqsave(&tvrl_blkdev.lock, flags);
	read_only = tvrl_blkdev.read_only;
	spin_unlock_irqrestore(&tvrl_blkdev.lock, flags);
	if (read_only && (mode & FMODE_WRITE)) {
		pr_info("trying to open in write mode, but device is "
			"writeprotected.");
		ret = -EROFS;
		goto out;
	}
	atomic_inc(&blkdev_open_count);
out:
	up(&open_release_mutex);
	return ret;
}

/* The disk is never removed here: the release may come from inside add_disk,
 * under the registration. The card-change work removes it. */
static void tvrl_blkdev_release(struct gendisk *disk, fmode_t mode)
{
	down(&open_release_mutex);
	if (!atomic_read(&blkdev_open_count)) {
		pr_err("tvrl_blkdev_release: unable to release device while "
		       "open_count is null.\n");
	} else if (!disk->private_data) {
		pr_warn("NULL device pointer in tvrl_blkdev_release.\n");
	} else if (atomic_dec_and_test(&blkdev_open_count) &&
		   blkdev_card_watched() &&
		   (!blkdev_valid || blkdev_card_changed())) {
		schedule_work(&revalidate_blkdev_task);
	}
	up(&open_release_mutex);
}

static void blkdev_fill_disk(struct tvrl_blkdev *dev)
{
	struct gendisk *disk = dev->disk;

	disk->major = blkdev_major;
	disk->first_minor = 0;
	/* Cut to the name field: its last byte stays the terminator. */
	snprintf(disk->disk_name, DISK_NAME_LEN, "%s", sd_blkdev_name);
	set_capacity(disk, dev->capacity);
	disk->fops = &tvrl_bops;
	disk->queue = dev->queue;
	disk->private_data = dev;
	blk_queue_logical_block_size(dev->queue, 512);
	blk_queue_physical_block_size(dev->queue, 512);
	blk_queue_max_hw_sectors(dev->queue, tvrl_sd_max_sectors);
	blk_queue_max_segments(dev->queue,
			       (unsigned short)tvrl_sd_max_segments);
}

/* The disk for the configured card, made after card change generation. */
static void register_sd_card_blkdev(int generation)
{
	struct tvrl_blkdev *dev = &tvrl_blkdev;

	memset(dev, 0, sizeof(*dev));
	spin_lock_init(&dev->lock);
	dev->generation = generation;
	if (sd_read(SDM_REG_STATUS) & SDM_ST_WRITE_PROTECT) {
		pr_info("Configured card is write-protected.");
		dev->write_protect = 1;
		dev->read_only = 1;
	}
	dev->capacity = tvrl_sd_master_dev.capacity / 512;
	if (!dev->capacity) {
		pr_err("configured card has no sectors, no disk for it.\n");
		return;
	}
	dev->wq = alloc_ordered_workqueue("tvrl_sd_ioq", WQ_MEM_RECLAIM);
	if (!dev->wq) {
		pr_err("can't allocate workqueue for device I/O.\n");
		return;
	}
	blkdev_major = register_blkdev(0, sd_blkdev_name);
	if (blkdev_major < 1) {
		destroy_workqueue(dev->wq);
		pr_err("unable to get major number for block device.\n");
		return;
	}
	dev->disk = alloc_disk(BLKDEV_MINORS);
	if (!dev->disk) {
		pr_err("can't allocate disk structure for device.\n");
		goto out_major;
	}
	dev->queue = blk_init_queue(tvrl_blkdev_request, &dev->lock);
	if (!dev->queue) {
		pr_err("can't initialize block request queue for device.\n");
		put_disk(dev->disk);
		goto out_major;
	}
	blkdev_fill_disk(dev);
	add_disk(dev->disk);
	blkdev_registered = 1;
	return;
out_major:
	unregister_blkdev(blkdev_major, sd_blkdev_name);
	destroy_workqueue(dev->wq);
}

void unregister_sd_card_blkdev(void)
{
	struct tvrl_blkdev *dev = &tvrl_blkdev;

	if (!blkdev_registered)
		return;
	blkdev_unloading = 1;
	del_gendisk(dev->disk);
	blk_cleanup_queue(dev->queue);
	put_disk(dev->disk);
	unregister_blkdev(blkdev_major, sd_blkdev_name);
	flush_workqueue(dev->wq);
	destroy_workqueue(dev->wq);
	blkdev_unloading = 0;
	blkdev_registered = 0;
	pr_info("card disconnected.");
}

static void blkdev_log_configured(void)
{
	unsigned long long sectors = tvrl_sd_master_dev.capacity / 512;

	switch (tvrl_sd_master_dev.card_type) {
	case SD_CARD_SD:
		pr_info("SD card configured, %llu hardware sectors.", sectors);
		break;
	case SD_CARD_SDHC:
		pr_info("SDHC card configured, %llu hardware sectors.",
			sectors);
		break;
	case SD_CARD_MMC:
		pr_info("MMC card configured, %llu hardware sectors.", sectors);
		break;
	default:
		pr_info("Card configured, %llu hardware sectors.", sectors);
		break;
	}
}

/* With blkdev_reg held, a card present and no disk: configure the card and
 * register the disk for it. */
static void blkdev_take_card(int generation)
{
	int i;

	for (i = 0; i < CONFIGURE_TRIES; i++) {
		if (!tvrl_sd_card_configure())
			break;
	}
	if (i == CONFIGURE_TRIES) {
		pr_warn("failed to configure connected SD-card.\n");
		return;
	}
	blkdev_log_configured();
	register_sd_card_blkdev(generation);
}

static void revalidate_blkdev_task_func(struct work_struct *work)
{
	int generation;
	bool present;

	down(&blkdev_reg);
	msleep(CARD_SETTLE_MS);
	if (!blkdev_card_watched())
		goto out;
	generation = atomic_read(&card_changes);
	present = sd_read(SDM_REG_STATUS) & SDM_ST_CARD_PRESENT;
	if (blkdev_registered && (!present || blkdev_card_changed())) {
		if (atomic_read(&blkdev_open_count)) {
			/* The last release brings this work back. */
			blkdev_valid = 0;
			goto out;
		}
		unregister_sd_card_blkdev();
	}
	blkdev_valid = present;
	if (present && !blkdev_registered)
		blkdev_take_card(generation);
out:
	up(&blkdev_reg);
}

static void unregister_blkdev_task_func(struct work_struct *work)
{
	down(&blkdev_reg);
	unregister_sd_card_blkdev();
	blkdev_valid = 0;
	up(&blkdev_reg);
}

void tvrl_blkdev_cleanup(void)
{
	sd_update_int_enable(SDM_INT_CARD_CHANGE_OFF, 0);
	down(&open_release_mutex);
	WRITE_ONCE(tvrl_sd_master_dev.card_change_cb, NULL);
	up(&open_release_mutex);
	/* Queued whatever the flag says: a registration may be under way. */
	schedule_work(&unregister_blkdev_task);
	flush_scheduled_work();
}
