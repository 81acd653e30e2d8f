/* Parameters that both drivers build the same way for the card. */
#ifndef TVRL_PARAMS_H
#define TVRL_PARAMS_H

#include <stdint.h>

#include "tvrl_lpc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TVRL_LIST_SELECTOR_FILES 0
#define TVRL_LIST_SELECTOR_REGISTRY 255

/* The route test sends this text padded with zero bytes to LPC_MAX_PARAMS;
 * the card answers each byte complemented.
 */
#define TVRL_ROUTE_TEST_TEXT                                               \
	"Hello, dear Device! This is Tavrel-PCI Linux driver. Answer me, " \
	"please..."

/* The list letter of the list-location commands: 'K' for selector 0 (the
 * file list), '*' for any other selector.
 */
char tvrl_list_letter(uint8_t selector);

/* The HRNG self-test letter: only mode & 3 counts; 1 gives 'K', 2 gives '*',
 * 0 and 3 give 'a'.
 */
char tvrl_hrng_test_letter(uint32_t mode);

/* Fills block with the route-test text followed by zero bytes. */
void tvrl_route_test_block(uint8_t block[LPC_MAX_PARAMS]);

#ifdef __cplusplus
}
#endif

#endif
