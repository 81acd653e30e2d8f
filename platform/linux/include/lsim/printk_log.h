/* What the kernel log received, line by line, for tests to read. */
#ifndef LSIM_PRINTK_LOG_H
#define LSIM_PRINTK_LOG_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t lsim_printk_count(void);
/* Level 0 to 7 of line i. */
int lsim_printk_level(size_t i);
/* Text of line i without its level and line end; valid until the next
 * lsim_printk_clear.
 */
const char *lsim_printk_text(size_t i);
void lsim_printk_clear(void);
/* Also write each line to standard error (off by default). */
void lsim_printk_echo(int on);

#ifdef __cplusplus
}
#endif

#endif
