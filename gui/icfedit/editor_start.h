// What sets the file list editor apart at its start; gui/common's start-up does the rest.
#ifndef ICFEDIT_EDITOR_START_H
#define ICFEDIT_EDITOR_START_H

#include "program_start.h"

// The editor enables the backup and restore privileges, refuses volumes that share a serial
// number, and opens the list file named by the one argument when it exists.
GuiProgram fileListEditor();

#endif
