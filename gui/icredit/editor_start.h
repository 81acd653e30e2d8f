// What sets the registry list editor apart at its start; gui/common's start-up does the rest.
#ifndef ICREDIT_EDITOR_START_H
#define ICREDIT_EDITOR_START_H

#include "program_start.h"

// The editor enables no privileges at its start (only to mount a hive file), refuses volumes
// that share a serial number, and opens the list file named by the one argument.
GuiProgram registryListEditor();

#endif
