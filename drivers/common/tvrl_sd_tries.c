/*
 * Retry layer over a driver's send and response callbacks: sd_tries_once runs one command and
 * checks its result and the card state, and the other functions loop over it up to link->tries
 * times.
 */
#include "tvrl_sd_tries.h"

#include "tvrl_sd_cmd.h"

int sd_tries_once(const struct sd_tries_link *link, void *ctx, uint8_t index,
		  uint32_t arg, int kind, uint32_t state, uint32_t *resp,
		  bool *unsent)
{
	int ret = link->send(ctx, index, arg, kind);

	*unsent = ret != 0;
	if (ret)
		return ret;
	ret = link->response(ctx, index, kind, resp);
	if (SD_RESP_FAILED(ret))
		return ret;
	/* For example, state SD_R1_STATE_TRAN against a response showing 0x700 (standby) gives -1. */
	if (state && (resp[0] & SD_R1_STATE_MASK) != state)
		return -1;
	return 0;
}

int sd_tries_cmd(const struct sd_tries_link *link, void *ctx, uint8_t index,
		 uint32_t arg, int kind, uint32_t state, uint32_t *resp)
{
	bool unsent;
	int i, ret = -1;

	for (i = 0; i < link->tries; i++) {
		ret = sd_tries_once(link, ctx, index, arg, kind, state, resp,
				    &unsent);
		/* A command that could not be issued ends the tries at once; with tries 0 the result is
		   -1. */
		if (!ret || unsent)
			return ret;
	}
	return ret;
}

int sd_tries_app_cmd(const struct sd_tries_link *link, void *ctx, uint32_t arg,
		     bool *unsent)
{
	uint32_t resp[4];
	int i, ret = -1;

	*unsent = false;
	for (i = 0; i < link->tries; i++) {
		ret = sd_tries_once(link, ctx, SD_CMD_APP_CMD, arg,
				    SD_RESP_SHORT, 0, resp, unsent);
		if (*unsent)
			return ret;
		if (!ret && (resp[0] & SD_R1_APP_CMD))
			return 0;
		/* A CMD55 that is answered without APP_CMD set counts as -1, so a last failed try is never
		   reported as 0. */
		if (!ret)
			ret = -1;
	}
	return ret;
}

int sd_tries_stop(const struct sd_tries_link *link, void *ctx)
{
	bool unsent;
	uint32_t resp[4];
	int i, ret = -1;

	for (i = 0; i < link->tries; i++) {
		ret = sd_tries_once(link, ctx, SD_CMD_STOP_TRANSMISSION, 0,
				    SD_RESP_SHORT, 0, resp, &unsent);
		if (!ret)
			return 0;
	}
	return ret;
}
