/* What a program does with the module's files: open a node of /dev or an entry of /proc by
 * path, read, ioctl (native and 32-bit), close. Results are the file operations' own
 * (a negative errno on failure). */
#ifndef LSIM_VFS_HOST_H
#define LSIM_VFS_HOST_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct file;

/* 0 and *filp, or -ENOENT (no such node), -ENXIO (no device serves the number), -EACCES (write
 * access to a read-only entry) or the open operation's error. */
int lsim_open(const char* path, unsigned int flags, struct file** filp);
ssize_t lsim_read(struct file* filp, void* buf, size_t count);
long lsim_ioctl(struct file* filp, unsigned int cmd, unsigned long arg);
long lsim_compat_ioctl(struct file* filp, unsigned int cmd, unsigned long arg);
int lsim_close(struct file* filp);
/* 1 when the path names a node or /proc entry now. */
int lsim_path_exists(const char* path);
/* The mode a /proc entry was created with, or -1. */
int lsim_proc_mode(const char* name);
/* The class a /dev node belongs to, or NULL. */
const char* lsim_node_class(const char* path);
/* Claimed device-number regions and the name of the one holding major. */
int lsim_chrdev_regions(void);
const char* lsim_chrdev_region_name(unsigned int major);

#ifdef __cplusplus
}
#endif

#endif
