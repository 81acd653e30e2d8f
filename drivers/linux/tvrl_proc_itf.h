/* /proc/hw_tpm: the current user as comma-separated lines. */
#ifndef TVRL_PROC_ITF_H
#define TVRL_PROC_ITF_H

int tvrl_register_procfs_entry(void);
int tvrl_unregister_procfs_entry(void);

#endif
