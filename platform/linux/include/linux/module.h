/* Module frame: the load and unload entries, metadata and exported symbols. One module is
 * loaded per process; lsim/module_host.h loads and unloads it. */
#ifndef LINUX_MODULE_H
#define LINUX_MODULE_H

#include <linux/moduleparam.h>

/* Only a tag here: the module is named by pointer and never looked into. */
struct module;

/* A null pointer, so every owner field set from THIS_MODULE holds NULL. */
#define THIS_MODULE ((struct module*)0)

/* These expand to nothing, so the metadata text is not kept anywhere. */
#define MODULE_LICENSE(text)
#define MODULE_AUTHOR(text)
#define MODULE_DESCRIPTION(text)
#define MODULE_VERSION(text)

#ifdef __cplusplus
extern "C" {
#endif

void lsim_export_symbol(const char* name, const void* addr);

#ifdef __cplusplus
}
#endif

/* Defines a constructor that runs when the program or shared object is loaded and records the
   symbol's name, as text, with its address. The generated function takes the symbol's name, so
   exporting one symbol twice in a unit does not compile. */
#define EXPORT_SYMBOL(sym)                                                                         \
    static void __attribute__((constructor)) __export_##sym(void) {                                \
        lsim_export_symbol(#sym, (const void*)&(sym));                                             \
    }

/* Defines the external lsim_module_init, which returns fn's result unchanged. A second module_init
   in the same program would define that name twice. */
#define module_init(fn)                                                                            \
    int lsim_module_init(void) {                                                                   \
        return fn();                                                                               \
    }
/* Defines lsim_module_exit, which calls fn and returns nothing. */
#define module_exit(fn)                                                                            \
    void lsim_module_exit(void) {                                                                  \
        fn();                                                                                      \
    }

#endif
