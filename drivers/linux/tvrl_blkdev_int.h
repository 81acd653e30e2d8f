/* Inside the microSD block device: its record and the units that share it. */
#ifndef TVRL_BLKDEV_INT_H
#define TVRL_BLKDEV_INT_H

#include <linux/blkdev.h>
#include <linux/fs.h>
#include <linux/spinlock.h>
#include <linux/types.h>
#include <linux/workqueue.h>

struct tvrl_blkdev {
	spinlock_t
		lock; /* the queue's; also guards current_req and read_only */
	struct request_queue *queue;
	struct gendisk *disk;
	struct request *current_req;
	struct workqueue_struct *wq;
	u32 read_only;
	u64 capacity;	   /* 512-byte sectors */
	u32 write_protect; /* the card's switch when the disk was made */
	int generation;	   /* the card change the disk was made after */
};

extern struct tvrl_blkdev tvrl_blkdev;

int tvrl_blkdev_ioctl(struct block_device *bdev, fmode_t mode, unsigned int cmd,
		      unsigned long arg);
int tvrl_blkdev_getgeo(struct block_device *bdev, struct hd_geometry *geo);
/* A CHS geometry for the capacity: from the card's partition table when it
 * gives one, else fitted; always 0. */
int map_lba2chs(struct block_device *bdev, u64 capacity, u16 *cylinders,
		u16 *heads, u16 *sectors);
/* 0 with the geometry of the card's partition table, -1 when it gives none. */
int extract_ptable_chs(struct block_device *bdev, u64 capacity, u16 *cylinders,
		       u16 *heads, u16 *sectors);

#endif
