/* Sequence files: a producer prints the whole text into a buffer that reads are served from. */
#ifndef LINUX_SEQ_FILE_H
#define LINUX_SEQ_FILE_H

#include <linux/fs.h>

struct seq_file {
    char* buf;
    size_t size;
    size_t count;
#ifdef __cplusplus
    void* private_; /* a C++ keyword */
#else
    void* private;
#endif
    int (*show)(struct seq_file* m, void* v);
    int filled;
};

#ifdef __cplusplus
extern "C" {
#endif

void seq_printf(struct seq_file* m, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void seq_puts(struct seq_file* m, const char* s);

int single_open(struct file* file, int (*show)(struct seq_file*, void*), void* data);
int single_release(struct inode* inode, struct file* file);
ssize_t seq_read(struct file* file, char __user* buf, size_t size, loff_t* pos);
loff_t seq_lseek(struct file* file, loff_t offset, int whence);

#ifdef __cplusplus
}
#endif

#endif
