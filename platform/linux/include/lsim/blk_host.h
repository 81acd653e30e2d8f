/* Block requests as a test makes them: a request over memory the test owns, split into bios and
 * segments as the test chooses, and what the driver completed of it. Disks as a program uses
 * them: open by name, read and write through the request queue, ioctl, close. */
#ifndef LSIM_BLK_HOST_H
#define LSIM_BLK_HOST_H

#include <stdint.h>

#include <linux/fs.h>

#ifdef __cplusplus
extern "C" {
#endif

struct hd_geometry;
struct request;
struct request_queue;

struct lsim_blk_segment {
    void* data;
    unsigned int len;
};

/* A request of the given direction starting at sector, whose segments are segs in order,
 * segs_per_bio of them to a bio (the last bio may hold fewer). */
struct request* lsim_blk_make_request(struct request_queue* q, int write, uint64_t sector,
                                      const struct lsim_blk_segment* segs, int nsegs,
                                      int segs_per_bio);
/* A request that carries no data (no bio). */
struct request* lsim_blk_make_empty_request(struct request_queue* q, int write, uint64_t sector);
void lsim_blk_free_request(struct request* rq);

/* Whether the driver finished the request, and the bytes it completed well and with an error. */
int lsim_blk_finished(const struct request* rq);
unsigned int lsim_blk_bytes_ok(const struct request* rq);
unsigned int lsim_blk_bytes_failed(const struct request* rq);

/* Opens the disk named name (/dev/<name>) with mode (FMODE_READ, FMODE_WRITE): 0 and *bdev, or
 * -ENOENT when no such disk is added, or the driver's open error. */
int lsim_blk_open(const char* name, fmode_t mode, struct block_device** bdev);
/* The driver's release; the disk's memory goes with its last holder. */
void lsim_blk_close(struct block_device* bdev, fmode_t mode);
/* Reads or writes the segments, in order, from sector on, as the block layer does: cut into
 * requests within the queue's limits (sectors, segments after merging those that touch in
 * memory), segs_per_bio segments to a bio, all queued before the request function runs; waits
 * until the driver has ended every request. Each segment is a whole number of sectors.
 * 0, -EIO when any byte failed or the range leaves the disk, -EINVAL for no sectors or a bad
 * segment. A request the driver never ends, with
 * no work left that could end it, stops the test. */
int lsim_blk_rw(struct block_device* bdev, int write, uint64_t sector,
                const struct lsim_blk_segment* segs, int nsegs, int segs_per_bio);
/* A request of the driver's own kind (not a file-system request) at sector 0: 0 when the
 * driver ended it well, -EIO otherwise. */
int lsim_blk_special(struct block_device* bdev);
/* The driver's ioctl (every command reaches it), or -ENOTTY without one. */
int lsim_blk_ioctl(struct block_device* bdev, fmode_t mode, unsigned int cmd, unsigned long arg);
/* The driver's getgeo, or -ENOTTY without one. */
int lsim_blk_getgeo(struct block_device* bdev, struct hd_geometry* geo);

/* The capacity in sectors of the added disk named name, or -1 when there is none. */
int64_t lsim_blk_disk_capacity(const char* name);
/* Disks added and not deleted; block majors registered. */
int lsim_blk_disks(void);
int lsim_blk_majors(void);

#ifdef __cplusplus
}
#endif

#endif
