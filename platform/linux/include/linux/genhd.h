/* Disks: a gendisk is what the block layer offers as /dev/<disk_name>, with its operations and
 * request queue. add_disk makes it visible and reads its partition table, as 4.2 does: it opens
 * the whole disk, reads the first page through the queue and releases it. */
#ifndef LINUX_GENHD_H
#define LINUX_GENHD_H

#include <linux/kdev_t.h>
#include <linux/mm.h>
#include <linux/types.h>

#define DISK_NAME_LEN 32

struct block_device_operations;
struct request_queue;
struct block_device;

struct gendisk {
    int major;
    int first_minor;
    int minors;
    char disk_name[DISK_NAME_LEN];
    const struct block_device_operations* fops;
    struct request_queue* queue;
    void* private_data;
    int flags;
    sector_t lsim_capacity; /* set_capacity / get_capacity */
    void* lsim_internal;
};

/* A sector read with read_dev_sector, held until put_dev_sector. */
typedef struct {
    struct page* v;
} Sector;

#ifdef __cplusplus
extern "C" {
#endif

/* A disk with room for minors numbers; NULL when memory is short. */
struct gendisk* alloc_disk(int minors);
void add_disk(struct gendisk* disk);
void del_gendisk(struct gendisk* disk);
/* Drops the driver's reference; the disk goes once no opener holds it either. */
void put_disk(struct gendisk* disk);

/* The bytes of sector n of the disk (read through its queue, the whole page around it), or
 * NULL when the read failed. */
unsigned char* read_dev_sector(struct block_device* bdev, sector_t n, Sector* p);
void put_dev_sector(Sector p);

#ifdef __cplusplus
}
#endif

static inline void set_capacity(struct gendisk* disk, sector_t size) {
    disk->lsim_capacity = size;
}

static inline sector_t get_capacity(const struct gendisk* disk) {
    return disk->lsim_capacity;
}

#endif
