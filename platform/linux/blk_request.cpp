// Block requests: completion bio by bio, scatter-list mapping, and the requests tests make.
#include <linux/blkdev.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "blk_internal.hpp"
#include "lsim/blk_host.h"

namespace {

// The record the host keeps of one request it built: it owns the request, its page wrappers, each
// bio's vector array and the bios, so all of them live until lsim_blk_free_request erases the
// entry. ok and failed sum the bytes ended without and with an error; finished is set once the
// last byte is ended.
struct Made {
    std::unique_ptr<struct request> rq;
    std::vector<std::unique_ptr<struct page>> pages;
    std::vector<std::vector<struct bio_vec>> vecs;
    std::vector<std::unique_ptr<struct bio>> bios;
    bool finished = false;
    unsigned int ok = 0;
    unsigned int failed = 0;
    bool error = false; // some part, or the whole of an empty request, ended with an error
};

std::mutex made_lock;
std::map<const struct request*, Made>& made() {
    // Keyed by request address; std::map entries never move, so a Made& returned by record_of
    // stays valid while other requests are added or erased.
    static std::map<const struct request*, Made> m;
    return m;
}

[[noreturn]] void driver_fault(const char* what) {
    std::fprintf(stderr, "lsim: block driver fault: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Aborts on a request that lsim_blk_make_request did not build or that was already freed; the lock
// covers only the lookup.
Made& record_of(const struct request* rq) {
    std::lock_guard<std::mutex> lock(made_lock);
    auto it = made().find(rq);
    if (it == made().end())
        driver_fault("a request the block layer did not hand out");
    return it->second;
}

bool end_bytes(struct request* rq, int error, unsigned int nr_bytes) {
    Made& m = record_of(rq);
    if (m.finished)
        driver_fault("a request ended after it was finished");
    // Clamped to what is left: ending 8192 bytes of a 4096-byte remainder ends 4096 and finishes
    // the request.
    if (nr_bytes > rq->__data_len)
        nr_bytes = rq->__data_len;
    unsigned int done = 0;
    // Walks the bios front to back and splits a step across bio boundaries: with bios of 1024 and
    // 3072 bytes, ending 2048 empties and unlinks the first, then takes 1024 from the second.
    while (done < nr_bytes && rq->bio) {
        struct bio* bio = rq->bio;
        unsigned int step = std::min(nr_bytes - done, bio->bi_iter.bi_size);
        bio_advance_iter(bio, &bio->bi_iter, step);
        done += step;
        if (bio->bi_iter.bi_size == 0)
            rq->bio = bio->bi_next;
    }
    (error ? m.failed : m.ok) += done;
    m.error = m.error || error;
    rq->__data_len -= done;
    // The start sector moves by whole 512-byte units of the bytes just ended.
    rq->__sector += done >> 9;
    // Finished once no bytes or no bios remain, so an empty request finishes on its first end
    // call; false is returned then, true while bytes remain.
    if (rq->__data_len == 0 || !rq->bio) {
        {
            std::lock_guard<std::mutex> lock(made_lock);
            m.finished = true;
        }
        lsim::blk_request_ended(rq);
        return false;
    }
    return true;
}

// Checks only that the lock is taken, not by whom; a request with no queue or no queue lock
// passes.
void expect_queue_lock_held(struct request* rq) {
    if (rq->q && rq->q->queue_lock &&
        !__atomic_load_n(&rq->q->queue_lock->locked, __ATOMIC_ACQUIRE))
        driver_fault("__blk_end_request without the queue lock");
}

// Wraps f in the queue lock with interrupts saved, for the forms of ending a driver calls without
// holding it.
template <typename F> auto with_queue_lock(struct request* rq, F f) {
    spinlock_t* lock = rq->q ? rq->q->queue_lock : nullptr;
    unsigned long flags = 0;
    if (lock)
        flags = lsim_spin_lock_irqsave(lock);
    auto result = f();
    if (lock)
        spin_unlock_irqrestore(lock, flags);
    return result;
}

} // namespace

namespace lsim {

bool blk_request_failed(const struct request* rq) {
    Made& m = record_of(rq);
    std::lock_guard<std::mutex> lock(made_lock);
    return m.error;
}

} // namespace lsim

extern "C" {

bool __blk_end_request(struct request* rq, int error, unsigned int nr_bytes) {
    expect_queue_lock_held(rq);
    return end_bytes(rq, error, nr_bytes);
}

bool blk_end_request(struct request* rq, int error, unsigned int nr_bytes) {
    return with_queue_lock(rq, [&] { return end_bytes(rq, error, nr_bytes); });
}

void __blk_end_request_all(struct request* rq, int error) {
    __blk_end_request(rq, error, blk_rq_bytes(rq));
}

void blk_end_request_all(struct request* rq, int error) {
    blk_end_request(rq, error, blk_rq_bytes(rq));
}

int blk_rq_map_sg(struct request_queue* q, struct request* rq, struct scatterlist* sglist) {
    int n = 0;
    struct scatterlist* prev = nullptr;
    for (struct bio* bio = rq->bio; bio; bio = bio->bi_next) {
        // A copy of the bio's iterator, so mapping leaves the bio's position alone and maps only
        // the bytes not yet ended.
        struct bvec_iter iter = bio->bi_iter;
        while (iter.bi_size) {
            struct bio_vec v = bio_iter_iovec(bio, iter);
            char* at = static_cast<char*>(page_address(v.bv_page)) + v.bv_offset;
            // Joins a vector to the previous entry when it starts where that entry ends in memory
            // and the joined length fits max_segment_size (0 means no limit): two adjacent
            // 4096-byte vectors become one 8192-byte entry.
            bool merge = prev && static_cast<char*>(sg_virt(prev)) + prev->length == at &&
                         (!q->max_segment_size || prev->length + v.bv_len <= q->max_segment_size);
            if (merge) {
                prev->length += v.bv_len;
            } else {
                // Checked only before a new entry, so merged vectors never count against
                // max_segments.
                if (n == q->max_segments)
                    driver_fault("a request with more segments than the queue allows");
                prev = &sglist[n++];
                sg_set_page(prev, v.bv_page, v.bv_len, v.bv_offset);
                prev->last = 0;
            }
            bio_advance_iter(bio, &iter, v.bv_len);
        }
    }
    if (prev)
        sg_mark_end(prev);
    return n;
}

struct request* lsim_blk_make_request(struct request_queue* q, int write, uint64_t sector,
                                      const struct lsim_blk_segment* segs, int nsegs,
                                      int segs_per_bio) {
    Made m;
    m.rq = std::make_unique<struct request>();
    struct request* rq = m.rq.get();
    rq->q = q;
    rq->cmd_type = REQ_TYPE_FS;
    rq->cmd_flags = write ? REQ_WRITE : 0;
    rq->__sector = sector;
    struct bio* last = nullptr;
    for (int first = 0; first < nsegs; first += segs_per_bio) {
        int count = std::min(segs_per_bio, nsegs - first);
        m.vecs.emplace_back();
        auto bio = std::make_unique<struct bio>();
        bio->bi_rw = rq->cmd_flags;
        // Each bio starts where the bytes before it end: with segs_per_bio 2, four 1024-byte
        // segments and sector 8, the second bio starts at sector 12.
        bio->bi_iter.bi_sector = sector + rq->__data_len / 512;
        for (int i = first; i < first + count; ++i) {
            // Each segment gets its own page wrapper over the caller's memory at offset 0; the
            // data stays in the caller's buffer.
            m.pages.push_back(std::make_unique<struct page>(page{segs[i].data}));
            m.vecs.back().push_back({m.pages.back().get(), segs[i].len, 0});
            bio->bi_iter.bi_size += segs[i].len;
        }
        rq->__data_len += bio->bi_iter.bi_size;
        bio->bi_vcnt = static_cast<unsigned short>(count);
        bio->bi_io_vec = m.vecs.back().data();
        (last ? last->bi_next : rq->bio) = bio.get();
        last = bio.get();
        m.bios.push_back(std::move(bio));
    }
    rq->biotail = last;
    std::lock_guard<std::mutex> lock(made_lock);
    made().emplace(rq, std::move(m));
    return rq;
}

struct request* lsim_blk_make_empty_request(struct request_queue* q, int write, uint64_t sector) {
    // With no segments the loop makes no bio, so rq->bio stays null and the length 0.
    return lsim_blk_make_request(q, write, sector, nullptr, 0, 1);
}

void lsim_blk_free_request(struct request* rq) {
    std::lock_guard<std::mutex> lock(made_lock);
    made().erase(rq);
}

int lsim_blk_finished(const struct request* rq) {
    Made& m = record_of(rq);
    std::lock_guard<std::mutex> lock(made_lock);
    return m.finished;
}

unsigned int lsim_blk_bytes_ok(const struct request* rq) {
    // Bytes ended without an error so far, summed over every end call.
    return record_of(rq).ok;
}

unsigned int lsim_blk_bytes_failed(const struct request* rq) {
    return record_of(rq).failed;
}

} // extern "C"
