#ifndef TOOLS_COMMON_PRIVILEGES_H
#define TOOLS_COMMON_PRIVILEGES_H

// True when the process token belongs to the local Administrators group; false also when a call
// of the test fails.
bool is_user_admin();

// Enables SeRestorePrivilege, then SeBackupPrivilege, for the rest of the run. The first failure
// is written to standard error and gives false.
bool enable_backup_restore_privileges();

#endif
