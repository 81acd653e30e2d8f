#ifndef _LSIM_LINUX_IO_H
#define _LSIM_LINUX_IO_H

#include <asm/io.h>

#endif
