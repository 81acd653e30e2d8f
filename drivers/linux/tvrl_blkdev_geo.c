// SPDX-License-Identifier: GPL-2.0
/*
 * The disk's geometry, inferred from the card's partition table or fitted to
 * its capacity, and the disk's requests by ioctl.
 */
#include <asm/unaligned.h>
#include <linux/capability.h>
#include <linux/errno.h>
#include <linux/genhd.h>
#include <linux/hdreg.h>
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "tvrl_blkdev_int.h"

#define MBR_SIGNATURE_AT 510
#define MBR_TABLE_AT 446
#define MBR_ENTRY_LEN 16
#define MBR_ENTRIES 4

#define FIT_CYLINDERS 1024
#define FIT_SECTORS 62
#define MAX_HEADS 255
#define MAX_SECTORS 63
#define MAX_CYLINDERS 65535
/* Above this capacity the fallback geometry is 255 heads of 63 sectors. */
#define LARGE_DISK_SECTORS 134215679ull

/* Cylinders of a capacity at heads x sectors, clamped to their field. */
static u16 cylinders_of(u64 capacity, u32 heads, u32 sectors)
{
	return (u16)min_t(u64, capacity / (heads * sectors), MAX_CYLINDERS);
}

static int entry_start_cylinder(const u8 *e)
{
	return e[3] | ((e[2] & 0xC0) << 2);
}

/* Whether the entry's end CHS describes where its sectors end. */
static bool end_chs_matches(const u8 *e, u32 h, u32 s)
{
	u32 c = e[7] | ((e[6] & 0xC0) << 2);
	u64 heads = h + 1;
	u64 end = (u64)get_unaligned_le32(e + 8) + get_unaligned_le32(e + 12);
	u64 x;

	if (end == ((u64)c * heads + h + 1) * s)
		return true;
	if (c < 1023 || end < heads * s)
		return false;
	x = (end - heads * s) / heads / s;
	return end == (h + x * heads + 1) * s;
}

int extract_ptable_chs(struct block_device *bdev, u64 capacity, u16 *cylinders,
		       u16 *heads, u16 *sectors)
{
	const u8 *best = NULL, *e;
	Sector sect;
	u8 *mbr = read_dev_sector(bdev, 0, &sect);
	u32 h, s;
	int i, ret = -1;

	if (!mbr)
		return -1;
	if (get_unaligned_le16(mbr + MBR_SIGNATURE_AT) != 0xAA55)
		goto out;
	for (i = 0; i < MBR_ENTRIES; i++) {
		e = mbr + MBR_TABLE_AT + i * MBR_ENTRY_LEN;
		if (e[4] && (!best || entry_start_cylinder(e) >
					      entry_start_cylinder(best)))
			best = e;
	}
	if (!best)
		goto out;
	h = best[5];
	s = best[6] & 0x3F;
	if (!s || !end_chs_matches(best, h, s))
		goto out;
	*heads = (u16)(h + 1);
	*sectors = (u16)s;
	*cylinders = cylinders_of(capacity, h + 1, s);
	ret = 0;
out:
	put_dev_sector(sect);
	return ret;
}

/* 1024 cylinders fitted: 0, or -1 when no whole cylinder fits. */
static int fit_geometry(u64 capacity, u16 *cylinders, u16 *heads, u16 *sectors)
{
	u64 h = capacity / (FIT_CYLINDERS * FIT_SECTORS);
	u64 s = FIT_SECTORS, c = FIT_CYLINDERS;

	if (!capacity)
		return -1;
	if (capacity % (FIT_CYLINDERS * FIT_SECTORS)) {
		h++;
		s = capacity / (FIT_CYLINDERS * h);
		if (capacity % (FIT_CYLINDERS * h)) {
			s++;
			c = capacity / (h * s);
			if (!c)
				return -1;
		}
	}
	/* Too many heads or sectors stay too many: the caller falls back. */
	*heads = (u16)min_t(u64, h, 0xFFFF);
	*sectors = (u16)min_t(u64, s, 0xFFFF);
	*cylinders = (u16)min_t(u64, c, MAX_CYLINDERS);
	return 0;
}

int map_lba2chs(struct block_device *bdev, u64 capacity, u16 *cylinders,
		u16 *heads, u16 *sectors)
{
	if (extract_ptable_chs(bdev, capacity, cylinders, heads, sectors) &&
	    fit_geometry(capacity, cylinders, heads, sectors))
		*heads = MAX_HEADS + 1; /* no fit: the fallback below */
	if (*heads <= MAX_HEADS && *sectors <= MAX_SECTORS)
		return 0;
	if (capacity > LARGE_DISK_SECTORS) {
		*heads = MAX_HEADS;
		*sectors = MAX_SECTORS;
	} else {
		*heads = 64;
		*sectors = 32;
	}
	*cylinders = cylinders_of(capacity, *heads, *sectors);
	return 0;
}

int tvrl_blkdev_getgeo(struct block_device *bdev, struct hd_geometry *geo)
{
	u16 cylinders, heads, sectors;

	map_lba2chs(bdev, tvrl_blkdev.capacity, &cylinders, &heads, &sectors);
	geo->heads = (unsigned char)heads;
	geo->sectors = (unsigned char)sectors;
	geo->cylinders = cylinders;
	return 0;
}

static int blkdev_set_read_only(const void __user *arg)
{
	unsigned long flags;
	int ro;

	if (!capable(CAP_SYS_ADMIN))
		return -EACCES;
	if (tvrl_blkdev.write_protect)
		return 0; /* the switch wins */
	if (copy_from_user(&ro, arg, sizeof(ro)))
		return -EFAULT;
	spin_lock_irqsave(&tvrl_blkdev.lock, flags);
	tvrl_blkdev.read_only = ro != 0;
	spin_unlock_irqrestore(&tvrl_blkdev.lock, flags);
	return 0;
}

static int blkdev_get_read_only(void __user *arg)
{
	unsigned long flags;
	int ro;

	if (!arg)
		return -EINVAL;
	if (!access_ok(VERIFY_WRITE, arg, sizeof(ro)))
		return -EFAULT;
	spin_lock_irqsave(&tvrl_blkdev.lock, flags);
	ro = tvrl_blkdev.read_only;
	spin_unlock_irqrestore(&tvrl_blkdev.lock, flags);
	return copy_to_user(arg, &ro, sizeof(ro)) ? -EFAULT : 0;
}

static int blkdev_get_geometry(struct block_device *bdev, void __user *arg)
{
	struct hd_geometry geo;

	/* Whole, so that no stack bytes reach the caller through the padding.
	 */
	memset(&geo, 0, sizeof(geo));
	tvrl_blkdev_getgeo(bdev, &geo);
	geo.start = 0;
	return copy_to_user(arg, &geo, sizeof(geo)) ? -EFAULT : 0;
}

int tvrl_blkdev_ioctl(struct block_device *bdev, fmode_t mode, unsigned int cmd,
		      unsigned long arg)
{
	void __user *argp = (void __user *)arg;

	switch (cmd) {
	case BLKROSET:
		return blkdev_set_read_only(argp);
	case BLKROGET:
		return blkdev_get_read_only(argp);
	case HDIO_GETGEO:
		return blkdev_get_geometry(bdev, argp);
	default:
		return -ENOTTY;
	}
}
