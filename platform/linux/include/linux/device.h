/* Devices, device classes and the nodes a class creates under /dev. */
#ifndef LINUX_DEVICE_H
#define LINUX_DEVICE_H

#include <linux/err.h>
#include <linux/kdev_t.h>

struct module;

struct device {
    struct device* parent;
    const char* init_name;
};

/* The tag is a C++ keyword: the stand-in's own C++ units see it as linux_class. */
#ifdef __cplusplus
#define LINUX_CLASS_TAG linux_class
#else
#define LINUX_CLASS_TAG class
#endif
struct LINUX_CLASS_TAG;

#ifdef __cplusplus
extern "C" {
#endif

/* The class pointer, or an ERR_PTR (-EEXIST when the name is taken). */
struct LINUX_CLASS_TAG* lsim_class_create(const char* name);
void class_destroy(struct LINUX_CLASS_TAG* cls);

/* Creates /dev/<name>; the node, or an ERR_PTR (-EEXIST when the name is taken). */
struct device* device_create(struct LINUX_CLASS_TAG* cls, struct device* parent, dev_t devt,
                             void* drvdata, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void device_destroy(struct LINUX_CLASS_TAG* cls, dev_t devt);

#ifdef __cplusplus
}
#endif

#define class_create(owner, name) lsim_class_create(name)

#endif
