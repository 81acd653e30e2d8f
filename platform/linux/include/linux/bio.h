/* Block I/O units: a bio is a run of sectors in memory segments (bio_vec), walked by an iterator
 * that counts the bytes left. */
#ifndef LINUX_BIO_H
#define LINUX_BIO_H

#include <linux/mm.h>
#include <linux/types.h>

struct bio_vec {
    struct page* bv_page;
    unsigned int bv_len;
    unsigned int bv_offset;
};

struct bvec_iter {
    sector_t bi_sector;        /* device address in 512-byte sectors */
    unsigned int bi_size;      /* bytes left */
    unsigned int bi_idx;       /* current segment */
    unsigned int bi_bvec_done; /* bytes done of the current segment */
};

struct bio {
    struct bio* bi_next;
    unsigned long bi_rw;
    struct bvec_iter bi_iter;
    unsigned short bi_vcnt;
    struct bio_vec* bi_io_vec;
};

/* The current segment at iter: its page, the offset of the bytes not yet done, and as many of
 * them as the iterator has left. */
static inline struct bio_vec bio_iter_iovec(const struct bio* bio, struct bvec_iter iter) {
    const struct bio_vec* v = &bio->bi_io_vec[iter.bi_idx];
    unsigned int left = v->bv_len - iter.bi_bvec_done;
    struct bio_vec out = {v->bv_page, left < iter.bi_size ? left : iter.bi_size,
                          v->bv_offset + iter.bi_bvec_done};
    return out;
}

#define bio_iovec(bio) bio_iter_iovec((bio), (bio)->bi_iter)
#define bio_has_data(bio) ((bio) && (bio)->bi_iter.bi_size)

static inline void* bio_data(const struct bio* bio) {
    if (!bio->bi_vcnt)
        return NULL;
    struct bio_vec v = bio_iovec(bio);
    return (char*)page_address(v.bv_page) + v.bv_offset;
}

static inline void bio_advance_iter(const struct bio* bio, struct bvec_iter* iter,
                                    unsigned int bytes) {
    iter->bi_sector += bytes >> 9;
    iter->bi_size -= bytes;
    while (bytes) {
        unsigned int left = bio->bi_io_vec[iter->bi_idx].bv_len - iter->bi_bvec_done;
        unsigned int step = bytes < left ? bytes : left;
        bytes -= step;
        iter->bi_bvec_done += step;
        if (iter->bi_bvec_done == bio->bi_io_vec[iter->bi_idx].bv_len) {
            iter->bi_bvec_done = 0;
            iter->bi_idx++;
        }
    }
}

#endif
