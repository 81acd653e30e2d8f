/* Entries of /proc. */
#ifndef LINUX_PROC_FS_H
#define LINUX_PROC_FS_H

#include <linux/fs.h>

struct proc_dir_entry;

#ifdef __cplusplus
extern "C" {
#endif

/* The entry, or NULL when the name is taken or memory is short. */
struct proc_dir_entry* proc_create(const char* name, unsigned short mode,
                                   struct proc_dir_entry* parent,
                                   const struct file_operations* fops);
void remove_proc_entry(const char* name, struct proc_dir_entry* parent);

#ifdef __cplusplus
}
#endif

#endif
