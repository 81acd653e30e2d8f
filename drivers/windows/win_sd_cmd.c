/*
 * Binds the shared command sequencer (sd_cmd_issue, sd_cmd_response) to this controller through a
 * table of callbacks: register reads and writes, a millisecond clock, a 1 ms pause, and the
 * clearing of and waiting on command events. The events gather in ext->cmd_status, which the
 * interrupt's command work ORs into under sd_cmd_lock before it signals sd_event, and which
 * clear_events zeroes.
 */
#include "win_sd_master.h"

#include "tvrl_sd_cmd.h"
#include "tvrl_sdm_regs.h"

#define WIN_SD_CMD_WAIT (-5000000LL) /* 500 ms in 100-ns units */
#define WIN_SD_100NS_PER_MS 10000

LONGLONG win_sd_now(void)
{
	LARGE_INTEGER ticks;

	KeQueryTickCount(&ticks);
	/* The tick count times the increment per tick gives 100-ns units, so the value moves in steps
	   of one tick. */
	return ticks.QuadPart * KeQueryTimeIncrement();
}

ULONG win_sd_cmd_status(struct win_fdo_extension *ext)
{
	KIRQL old;
	ULONG status;

	KeAcquireSpinLock(&ext->sd_cmd_lock, &old);
	status = ext->cmd_status;
	KeReleaseSpinLock(&ext->sd_cmd_lock, old);
	return status;
}

static uint32_t win_sd_link_read(void *ctx, uint16_t reg)
{
	return win_sd_read(ctx, reg);
}

static void win_sd_link_write(void *ctx, uint16_t reg, uint32_t value)
{
	win_sd_write(ctx, reg, value);
}

static uint64_t win_sd_link_now_ms(void *ctx)
{
	UNREFERENCED_PARAMETER(ctx);
	/* 100-ns units divided by 10000 give milliseconds: 25000000 units is 2500 ms. */
	return (uint64_t)win_sd_now() / WIN_SD_100NS_PER_MS;
}

static void win_sd_link_pause(void *ctx)
{
	UNREFERENCED_PARAMETER(ctx);
	win_sd_pause();
}

static void win_sd_link_clear_events(void *ctx, uint32_t ack)
{
	struct win_fdo_extension *ext = ctx;
	KIRQL old;

	/* The interrupt ORs events in under this same lock, so each new event lands wholly before or
	   wholly after this clear. */
	KeAcquireSpinLock(&ext->sd_cmd_lock, &old);
	win_sd_write(ext, SDM_REG_INT_CLEAR, ack);
	ext->cmd_status = 0;
	KeReleaseSpinLock(&ext->sd_cmd_lock, old);
}

/* Waits of at most 500 ms each, the events read again after each wake-up;
 * one wait that times out ends it. */
static uint32_t win_sd_link_wait_events(void *ctx)
{
	struct win_fdo_extension *ext = ctx;
	LARGE_INTEGER wait;
	ULONG status;

	wait.QuadPart = WIN_SD_CMD_WAIT;
	/* Status is read before each wait, so an event that came before the loop ends it at once; a
	   wake-up without CMD_END just waits again. */
	while (!((status = win_sd_cmd_status(ext)) & SDM_ST_CMD_END))
		if (KeWaitForSingleObject(&ext->sd_event, Executive, KernelMode,
					  FALSE, &wait) == STATUS_TIMEOUT)
			return win_sd_cmd_status(ext);
	return status;
}

/* Port writes are not reordered: no fence. */
static const struct sd_cmd_link win_sd_cmd_link = {
	.read = win_sd_link_read,
	.write = win_sd_link_write,
	.now_ms = win_sd_link_now_ms,
	.pause = win_sd_link_pause,
	.clear_events = win_sd_link_clear_events,
	.wait_events = win_sd_link_wait_events,
	.unechoed = SD_CMD_UNECHOED_OCR,
};

int win_sd_send_cmd(struct win_fdo_extension *ext, UCHAR index, ULONG arg,
		    int kind)
{
	return sd_cmd_issue(&win_sd_cmd_link, ext, index, arg, kind);
}

int win_sd_get_cmd_resp(struct win_fdo_extension *ext, UCHAR index, int kind,
			PULONG resp)
{
	return sd_cmd_response(&win_sd_cmd_link, ext, index, kind,
			       (uint32_t *)resp);
}
