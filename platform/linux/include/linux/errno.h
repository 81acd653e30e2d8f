/* Error numbers. The kernel's are the host's user-space numbers; the ones
 * below 4096 that never reach user space follow.
 */
#ifndef _LSIM_LINUX_ERRNO_H
#define _LSIM_LINUX_ERRNO_H

#include <asm/errno.h>

#define ERESTARTSYS 512
#define ENOIOCTLCMD 515

#endif
