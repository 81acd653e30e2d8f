/* The path from the Win32 device calls down to the card's driver. The stand-in knows no driver:
 * the machine that loads one fills the path in, and a program that links that machine reaches
 * the driver through CreateFileA and DeviceIoControl. Until a path is set the PC has no such
 * device: opening "\\.\hw_tpm_0" or "\\.\PhysicalDrive1" fails with ERROR_FILE_NOT_FOUND.
 *
 * The calls run under the PC-wide lock on the card's state, one at a time; statuses are the
 * driver's NTSTATUS values. */
#ifndef WIN32_DEVICE_PATH_H
#define WIN32_DEVICE_PATH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct card;

struct win32_device_path {
    /* Loads the driver bound to card and starts its device: 0, or the
     * failure's status. */
    int (*start)(struct card* card);
    /* Unloads the driver and ends the kernel's threads, at exit. */
    void (*stop)(void);
    /* Lets the driver settle on what changed: a card's disk comes or goes. */
    void (*settle)(void);
    /* The device that the DOS device link names, or NULL. */
    void* (*open)(const char* dos_name);
    /* The card's disk, or NULL while there is none. */
    void* (*open_disk)(void);
    void (*close)(void* handle);
    /* One buffered control request; *information receives the byte
     * count. */
    int32_t (*device_io_control)(void* handle, uint32_t code, const void* in, uint32_t in_len,
                                 void* out, uint32_t out_len, uint32_t* information);
    int32_t (*disk_length)(void* handle, uint64_t* bytes);
    int32_t (*disk_read)(void* handle, uint64_t offset, void* buffer, uint32_t length,
                         uint32_t* done);
    int32_t (*disk_write)(void* handle, uint64_t offset, const void* buffer, uint32_t length,
                          uint32_t* done);
};

/* Sets the path for the whole process, before its first device call. */
void win32_set_device_path(const struct win32_device_path* path);

#ifdef __cplusplus
}
#endif

#endif
