/* Loading the one module of the process, its parameters and its exported symbols. */
#ifndef LSIM_MODULE_HOST_H
#define LSIM_MODULE_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* The module's own entries, defined by its module_init and module_exit. */
int lsim_module_init(void);
void lsim_module_exit(void);

/* Sets a parameter as a load command line would: "1", "0", "Y", "N" for bool, any text for
 * charp. 0, or -ENOENT for an unknown name, -EINVAL for a bad value. */
int lsim_set_module_param(const char* name, const char* value);
/* The permission the parameter was declared with, or -1 for an unknown name. */
int lsim_module_param_perm(const char* name);

/* The address of an exported symbol, or NULL. */
const void* lsim_find_symbol(const char* name);

#ifdef __cplusplus
}
#endif

#endif
