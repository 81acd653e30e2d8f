/* Files and character device numbers. A file keeps the operations it was opened with until it
 * is closed, also after the device behind it went away. */
#ifndef LINUX_FS_H
#define LINUX_FS_H

#include <linux/kdev_t.h>
#include <linux/types.h>
#include <linux/uaccess.h>

struct module;

#define O_RDONLY 00
#define O_WRONLY 01
#define O_RDWR 02
#define O_NONBLOCK 04000

struct inode {
    dev_t i_rdev;
};

struct file_operations;

struct file {
    const struct file_operations* f_op;
    struct inode* f_inode;
    unsigned int f_flags;
    loff_t f_pos;
    void* private_data;
};

struct file_operations {
    struct module* owner;
    loff_t (*llseek)(struct file* file, loff_t offset, int whence);
    ssize_t (*read)(struct file* file, char __user* buf, size_t count, loff_t* pos);
    long (*unlocked_ioctl)(struct file* file, unsigned int cmd, unsigned long arg);
    long (*compat_ioctl)(struct file* file, unsigned int cmd, unsigned long arg);
    int (*open)(struct inode* inode, struct file* file);
    int (*release)(struct inode* inode, struct file* file);
};

#ifdef __cplusplus
extern "C" {
#endif

/* Allocates count minors from baseminor under a free major; 0 or -EBUSY. */
int alloc_chrdev_region(dev_t* dev, unsigned int baseminor, unsigned int count, const char* name);
void unregister_chrdev_region(dev_t from, unsigned int count);

#ifdef __cplusplus
}
#endif

static inline unsigned int iminor(const struct inode* inode) {
    return MINOR(inode->i_rdev);
}

static inline struct inode* file_inode(const struct file* file) {
    return file->f_inode;
}

/* Hands an open file over to other operations, as a dispatching open does. */
#define replace_fops(f, fops) ((f)->f_op = (fops))

#endif
