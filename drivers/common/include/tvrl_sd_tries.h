/* SD and MMC card commands with their tries, written once for both drivers:
 * one issue of a command with the check of its response and the card's state,
 * a command tried again until the card takes it, CMD55 before an application
 * command, and CMD12.
 *
 * A driver gives how it issues a command and reads its response on its
 * controller, and how many tries it allows, in a struct sd_tries_link.
 */
#ifndef TVRL_SD_TRIES_H
#define TVRL_SD_TRIES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct sd_tries_link {
	/* Issues a command: 0, or nonzero when it could not be issued. */
	int (*send)(void *ctx, uint8_t index, uint32_t arg, int kind);
	/* Waits for the command's response, as sd_cmd_response does. */
	int (*response)(void *ctx, uint8_t index, int kind, uint32_t *resp);
	int tries;
};

/* One issue of a command and its response: 0 when the response is good and
 * shows the state (bits 12:8; 0 takes any), -1 for another state, else the
 * response result. *unsent when the command could not be issued. */
int sd_tries_once(const struct sd_tries_link *link, void *ctx, uint8_t index,
		  uint32_t arg, int kind, uint32_t state, uint32_t *resp,
		  bool *unsent);

/* sd_tries_once up to link->tries times: 0 on the first success, else the
 * last result; a send failure ends the tries. */
int sd_tries_cmd(const struct sd_tries_link *link, void *ctx, uint8_t index,
		 uint32_t arg, int kind, uint32_t state, uint32_t *resp);

/* CMD55 with the argument given (the RCA, or 0), tried until the card takes
 * it with APP_CMD set: 0 then; *unsent as for one issue, which ends the
 * tries. */
int sd_tries_app_cmd(const struct sd_tries_link *link, void *ctx, uint32_t arg,
		     bool *unsent);

/* CMD12 until it is answered; send failures are tried again too. */
int sd_tries_stop(const struct sd_tries_link *link, void *ctx);

#ifdef __cplusplus
}
#endif

#endif
