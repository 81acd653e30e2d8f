/* The Win32 user-mode interface as the console tools and GUIs see it, over the simulated PC. */
#ifndef WINDOWS_H
#define WINDOWS_H

#include "win32_base.h"
#include "win32_device.h"
#include "win32_files.h"
#include "win32_security.h"
#include "win32_system.h"
#include "win32_text.h"
#include "winreg.h"

#endif
