/* Error values carried in pointers: the top 4095 addresses stand for -1 to -4095. */
#ifndef LINUX_ERR_H
#define LINUX_ERR_H

#define MAX_ERRNO 4095

#define IS_ERR_VALUE(x) ((unsigned long)(x) >= (unsigned long)-MAX_ERRNO)

static inline void* ERR_PTR(long error) {
    return (void*)error;
}

static inline long PTR_ERR(const void* ptr) {
    return (long)ptr;
}

static inline int IS_ERR(const void* ptr) {
    return IS_ERR_VALUE((unsigned long)ptr);
}

#endif
