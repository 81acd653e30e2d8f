/* What a PC needs to load the tavrel driver: its entry point, which the
 * kernel calls with the driver object and the service key as it loads the
 * driver. Everything else the PC reaches through the driver's devices. */
#ifndef TAVREL_DRIVER_H
#define TAVREL_DRIVER_H

#include <ntddk.h>

#ifdef __cplusplus
extern "C" {
#endif

DRIVER_INITIALIZE DriverEntry;

#ifdef __cplusplus
}
#endif

#endif
