// What block requests tell the queue that handed them out.
#pragma once

struct request;

namespace lsim {

// The driver ended the last byte of rq.
void blk_request_ended(struct request* rq);
// Some part of rq, or the whole of an empty one, was ended with an error.
bool blk_request_failed(const struct request* rq);

} // namespace lsim
