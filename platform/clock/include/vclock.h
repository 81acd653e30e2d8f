/* The one virtual clock of the simulated PC.
 *
 * The card model, the kernel stand-ins and the tests share it. Product code never reads real time:
 * its sleeps, polls and timed waits end up here and move virtual time on instead of waiting, so a
 * ten-second time-out costs no real time. A test may hold the clock; sleeps then block until the
 * test advances it by hand.
 */
#ifndef VCLOCK_H
#define VCLOCK_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VCLOCK_NS_PER_MS 1000000ull

typedef void (*vclock_callback)(void* ctx);

/* Nanoseconds since the clock was last reset. */
uint64_t vclock_now_ns(void);

/* Moves time on by ns, running every event that falls due, in time order, at its own time. */
void vclock_advance_ns(uint64_t ns);

/* What a waiting caller does: advances the clock, or, while it is held, blocks until the
 * holder has advanced it by ns. */
void vclock_sleep_ns(uint64_t ns);

/* Time a caller spends working rather than waiting (a bus access): moves the clock on as
 * vclock_advance_ns does, unless the clock is held, whose holder then accounts for it. */
void vclock_spend_ns(uint64_t ns);

/* Runs cb(ctx) once the clock reaches now + delay_ns. Returns an id for vclock_cancel. An event
 * due now runs at the next advance or sleep, never inside this call. */
uint64_t vclock_schedule_ns(uint64_t delay_ns, vclock_callback cb, void* ctx);

/* Drops a pending event; false if it already ran or never existed. */
bool vclock_cancel(uint64_t id);

/* While held, only vclock_advance_ns moves time. */
void vclock_hold(bool held);

/* How many callers are blocked in vclock_sleep_ns on the held clock: a test waits for its
 * sleeper to arrive before it advances. */
unsigned vclock_sleepers(void);

/* Time back to zero, the clock released, every pending event dropped. */
void vclock_reset(void);

#ifdef __cplusplus
}
#endif

#endif
