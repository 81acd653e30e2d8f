/* Control codes of device requests, and those of disks and storage devices. */
#ifndef WINIOCTL_H
#define WINIOCTL_H

#include "win32_base.h"

/* CTL_CODE packs a control code as device type from bit 16, access in bits 14–15, function in bits
   2–13 and method in bits 0–1; IOCTL_DISK_GET_LENGTH_INFO gives (7 << 16) | (1 << 14) | (0x17 <<
   2) | 0 = 0x0007405C. */
#define CTL_CODE(device_type, function, method, access)                                            \
    (((device_type) << 16) | ((access) << 14) | ((function) << 2) | (method))

/* Transfer methods, stored in the low two bits of a control code. */
#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#define METHOD_NEITHER 3

#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002

#define FILE_DEVICE_DISK 0x00000007
#define FILE_DEVICE_MASS_STORAGE 0x0000002d
#define IOCTL_STORAGE_BASE FILE_DEVICE_MASS_STORAGE
#define IOCTL_DISK_BASE FILE_DEVICE_DISK

#define IOCTL_DISK_GET_LENGTH_INFO                                                                 \
    CTL_CODE(IOCTL_DISK_BASE, 0x0017, METHOD_BUFFERED, FILE_READ_ACCESS)
/* With device type 0x2d, no access bits and function 0x500, this comes to 0x002D1400. */
#define IOCTL_STORAGE_QUERY_PROPERTY                                                               \
    CTL_CODE(IOCTL_STORAGE_BASE, 0x0500, METHOD_BUFFERED, FILE_ANY_ACCESS)

/* The disk's length in bytes, which disk.cpp fills in for IOCTL_DISK_GET_LENGTH_INFO. */
typedef struct _GET_LENGTH_INFORMATION {
    LARGE_INTEGER Length;
} GET_LENGTH_INFORMATION;

typedef enum _STORAGE_PROPERTY_ID {
    StorageDeviceProperty = 0,
    StorageAdapterProperty = 1
} STORAGE_PROPERTY_ID;

typedef enum _STORAGE_QUERY_TYPE {
    PropertyStandardQuery = 0,
    PropertyExistsQuery = 1
} STORAGE_QUERY_TYPE;

typedef struct _STORAGE_PROPERTY_QUERY {
    STORAGE_PROPERTY_ID PropertyId;
    STORAGE_QUERY_TYPE QueryType;
    /* A one-byte tail; the query's size as declared includes it. */
    BYTE AdditionalParameters[1];
} STORAGE_PROPERTY_QUERY;

/* The head of a device descriptor; the identifying strings follow at their offsets (0: none). */
typedef struct _STORAGE_DEVICE_DESCRIPTOR {
    DWORD Version;
    /* The size of the whole descriptor, including any strings that follow the head. */
    DWORD Size;
    BYTE DeviceType;
    BYTE DeviceTypeModifier;
    BOOLEAN RemovableMedia;
    BOOLEAN CommandQueueing;
    DWORD VendorIdOffset;
    DWORD ProductIdOffset;
    DWORD ProductRevisionOffset;
    DWORD SerialNumberOffset;
    DWORD BusType;
    DWORD RawPropertiesLength;
    BYTE RawDeviceProperties[1];
} STORAGE_DEVICE_DESCRIPTOR;

#endif
