/*
 * Maps request selectors and test modes to the letters the card takes, and builds the route-test
 * parameter block.
 */
#include "tvrl_params.h"

#include <assert.h>
#include <string.h>

char tvrl_list_letter(uint8_t selector)
{
	return selector == TVRL_LIST_SELECTOR_FILES ? 'K' : '*';
}

char tvrl_hrng_test_letter(uint32_t mode)
{
	switch (mode & 3) {
	case 1:
		return 'K';
	case 2:
		return '*';
	default:
		return 'a';
	}
}

void tvrl_route_test_block(uint8_t block[LPC_MAX_PARAMS])
{
	static const char text[] = TVRL_ROUTE_TEST_TEXT;

	static_assert(sizeof(text) - 1 == 73, "route-test text");
	/* The block is zeroed first, so the bytes after the 73-character text, copied without its
	   terminator, are 0. */
	memset(block, 0, LPC_MAX_PARAMS);
	memcpy(block, text, sizeof(text) - 1);
}
