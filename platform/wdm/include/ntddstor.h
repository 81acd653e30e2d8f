/* Control codes and structures of storage devices. */
#ifndef NTDDSTOR_H
#define NTDDSTOR_H

#include "ntddk.h"

#define IOCTL_STORAGE_QUERY_PROPERTY 0x002D1400u

typedef enum _STORAGE_PROPERTY_ID {
	StorageDeviceProperty = 0,
	StorageAdapterProperty = 1
} STORAGE_PROPERTY_ID;

typedef enum _STORAGE_QUERY_TYPE {
	PropertyStandardQuery = 0,
	PropertyExistsQuery = 1
} STORAGE_QUERY_TYPE;

#endif
