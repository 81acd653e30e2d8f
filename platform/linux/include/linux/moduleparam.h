/* Module parameters, set by name before the module is loaded (lsim/module_host.h). */
#ifndef LINUX_MODULEPARAM_H
#define LINUX_MODULEPARAM_H

#include <linux/types.h>

/* A one-word name for a string parameter, so that module_param(x, charp, ...) passes the type as
   the text "charp". */
typedef char* charp;

#ifdef __cplusplus
extern "C" {
#endif

/* Records a parameter's name, its type as text, the address of the variable that holds it and its
   permission bits. */
void lsim_module_param(const char* name, const char* type, void* addr, unsigned int perm);

#ifdef __cplusplus
}
#endif

/* The constructor registers the parameter at load, ahead of module_init; module_param(count, int,
   0444) passes "count", "int" and &count. */
#define module_param_named(name, value, type, perm)                                                \
    static void __attribute__((constructor)) __module_param_##name(void) {                         \
        lsim_module_param(#name, #type, &(value), (perm));                                         \
    }
#define module_param(name, type, perm) module_param_named(name, name, type, perm)

/* Expands to nothing; the description is dropped. */
#define MODULE_PARM_DESC(name, desc)

#endif
