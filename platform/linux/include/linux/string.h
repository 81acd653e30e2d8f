#ifndef _LSIM_LINUX_STRING_H
#define _LSIM_LINUX_STRING_H

#include <string.h>

#endif
