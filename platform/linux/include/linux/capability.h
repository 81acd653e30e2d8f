/* Capabilities of the calling task. A task starts with all of them, as root's do. */
#ifndef LINUX_CAPABILITY_H
#define LINUX_CAPABILITY_H

#include <linux/types.h>

#define CAP_SYS_ADMIN 21

#ifdef __cplusplus
extern "C" {
#endif

bool capable(int cap);
/* The calling task's capabilities: all (1) or none (0). */
void lsim_set_capable(int all);

#ifdef __cplusplus
}
#endif

#endif
