// What sets the device information viewer apart at its start; gui/common's start-up does the
// rest.
#ifndef ICINFO_GUI_VIEWER_START_H
#define ICINFO_GUI_VIEWER_START_H

#include "program_start.h"

// The viewer enables the backup and restore privileges and takes no arguments. Its window lives
// until the event loop has ended, so its pages keep their layout for the next run.
GuiProgram deviceInformationViewer();

#endif
