/* Block requests as a request function sees them: a request is a chain of bios over
 * consecutive sectors; the driver completes it piece by piece or whole, and maps it into a
 * scatter list for DMA. A request queue calls its request function, with the queue lock held
 * and interrupts off, whenever requests were added; the function fetches them. */
#ifndef LINUX_BLKDEV_H
#define LINUX_BLKDEV_H

#include <linux/bio.h>
#include <linux/fs.h>
#include <linux/genhd.h>
#include <linux/scatterlist.h>
#include <linux/spinlock.h>
#include <linux/types.h>

#define REQ_WRITE (1ULL << 0)
#define REQ_DISCARD (1ULL << 7)

#define READ 0
#define WRITE 1

struct request_queue;
typedef void(request_fn_proc)(struct request_queue* q);

struct request_queue {
    spinlock_t* queue_lock;
    unsigned short max_segments;
    unsigned int max_segment_size;
    unsigned int max_hw_sectors;
    unsigned short logical_block_size;
    unsigned int physical_block_size;
    request_fn_proc* request_fn;
    void* lsim_internal;
};

/* Requests of the file system (reads and writes) and the driver's own. */
enum rq_cmd_type_bits { REQ_TYPE_FS = 1, REQ_TYPE_BLOCK_PC, REQ_TYPE_DRV_PRIV = 7 };

struct request {
    struct request_queue* q;
    enum rq_cmd_type_bits cmd_type;
    u64 cmd_flags;
    sector_t __sector;
    unsigned int __data_len;
    struct bio* bio;
    struct bio* biotail;
};

#define rq_data_dir(rq) ((int)((rq)->cmd_flags & REQ_WRITE))

static inline sector_t blk_rq_pos(const struct request* rq) {
    return rq->__sector;
}

static inline unsigned int blk_rq_bytes(const struct request* rq) {
    return rq->__data_len;
}

static inline unsigned int blk_rq_sectors(const struct request* rq) {
    return rq->__data_len >> 9;
}

/* Bytes of the current segment. */
static inline unsigned int blk_rq_cur_bytes(const struct request* rq) {
    return rq->bio ? bio_iovec(rq->bio).bv_len : 0;
}

struct hd_geometry;

struct block_device_operations {
    int (*open)(struct block_device* bdev, fmode_t mode);
    void (*release)(struct gendisk* disk, fmode_t mode);
    int (*ioctl)(struct block_device* bdev, fmode_t mode, unsigned int cmd, unsigned long arg);
    int (*getgeo)(struct block_device* bdev, struct hd_geometry* geo);
    struct module* owner;
};

#ifdef __cplusplus
extern "C" {
#endif

/* A queue whose requests rfn serves under lock; NULL when memory is short. Its limits start
 * at 512-byte blocks, 255 sectors and 128 segments of any size. */
struct request_queue* blk_init_queue(request_fn_proc* rfn, spinlock_t* lock);
/* Marks the queue dying: requests submitted from now on fail without reaching the driver;
 * what is queued is handed to the request function until none is left and none is in flight.
 * The driver's last use of the queue. */
void blk_cleanup_queue(struct request_queue* q);
void blk_queue_logical_block_size(struct request_queue* q, unsigned short size);
void blk_queue_physical_block_size(struct request_queue* q, unsigned int size);
void blk_queue_max_hw_sectors(struct request_queue* q, unsigned int max_hw_sectors);
void blk_queue_max_segments(struct request_queue* q, unsigned short max_segments);

/* With the queue lock held: takes the next queued request off the queue (it is the driver's
 * until it ends it), or NULL. */
struct request* blk_fetch_request(struct request_queue* q);

/* Completes nr_bytes of the request with error (0 for success), bio by bio. True while the
 * request has bytes left; false once it is finished, after which the driver must not touch it.
 * The __ forms expect the queue lock held; the others take it with interrupts saved. */
bool __blk_end_request(struct request* rq, int error, unsigned int nr_bytes);
bool blk_end_request(struct request* rq, int error, unsigned int nr_bytes);
void __blk_end_request_all(struct request* rq, int error);
void blk_end_request_all(struct request* rq, int error);

/* Fills sglist with the request's segments, contiguous ones merged, at most the queue's
 * max_segments entries; the number of entries, the last one marked as the end. */
int blk_rq_map_sg(struct request_queue* q, struct request* rq, struct scatterlist* sglist);

#ifdef __cplusplus
}
#endif

#endif
