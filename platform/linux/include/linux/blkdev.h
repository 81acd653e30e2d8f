/* Block requests as a request function sees them: a request is a chain of bios over
 * consecutive sectors; the driver completes it piece by piece or whole, and maps it into a
 * scatter list for DMA. */
#ifndef LINUX_BLKDEV_H
#define LINUX_BLKDEV_H

#include <linux/bio.h>
#include <linux/scatterlist.h>
#include <linux/spinlock.h>
#include <linux/types.h>

#define REQ_WRITE (1ULL << 0)
#define REQ_DISCARD (1ULL << 7)

#define READ 0
#define WRITE 1

struct request_queue {
    spinlock_t* queue_lock;
    unsigned short max_segments;
    unsigned int max_segment_size;
};

struct request {
    struct request_queue* q;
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

#ifdef __cplusplus
extern "C" {
#endif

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
