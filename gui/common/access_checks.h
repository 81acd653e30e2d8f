// What the GUI programs demand of the account that runs them.
#ifndef GUI_ACCESS_CHECKS_H
#define GUI_ACCESS_CHECKS_H

// Whether the token is a member of the built-in Administrators group; a failed test is no.
bool isAdministrator();

// Enables the backup and restore privileges in one adjustment of the process token; false when
// the token cannot be opened, a privilege cannot be looked up or the adjustment fails. A
// privilege the account does not hold leaves the adjustment successful.
bool enableBackupRestorePrivileges();

#endif
