/* Block requests as a test makes them: a request over memory the test owns, split into bios and
 * segments as the test chooses, and what the driver completed of it. */
#ifndef LSIM_BLK_HOST_H
#define LSIM_BLK_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
