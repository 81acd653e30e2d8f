// The control device through which the tools send their requests to the card's driver.
#pragma once

#include "win_handle.h"

// Opened for reading and writing, shared with other processes; when it could not be opened the
// handle is not valid and GetLastError() tells why.
WinHandle open_card_device();
