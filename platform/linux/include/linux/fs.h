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

/* How a block device is opened. */
typedef unsigned int fmode_t;
#define FMODE_READ ((fmode_t)0x1)
#define FMODE_WRITE ((fmode_t)0x2)

/* Block device requests of every disk. */
#define BLKROSET 0x125D
#define BLKROGET 0x125E

struct gendisk;

/* An opened block device: the whole disk. */
struct block_device {
    dev_t bd_dev;
    struct gendisk* bd_disk;
};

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

/* A block major under name: major 0 asks for a free one, which is returned (at least 1);
 * otherwise 0. A negative errno on failure. */
int register_blkdev(unsigned int major, const char* name);
void unregister_blkdev(unsigned int major, const char* name);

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
