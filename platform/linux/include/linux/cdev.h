/* Character devices: the operations that serve a range of device numbers. */
#ifndef LINUX_CDEV_H
#define LINUX_CDEV_H

#include <linux/fs.h>

struct cdev {
    struct module* owner;
    const struct file_operations* ops;
    dev_t dev;
    unsigned int count;
};

#ifdef __cplusplus
extern "C" {
#endif

void cdev_init(struct cdev* cdev, const struct file_operations* fops);
/* 0, or -EBUSY when a number of the range is served already. */
int cdev_add(struct cdev* cdev, dev_t dev, unsigned int count);
void cdev_del(struct cdev* cdev);

#ifdef __cplusplus
}
#endif

#endif
