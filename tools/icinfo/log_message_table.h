// The message table of every log event code, converted to CP866 on first use.
#ifndef ICINFO_LOG_MESSAGE_TABLE_H
#define ICINFO_LOG_MESSAGE_TABLE_H

#include "log_message_entry.h"

const LogMessageTable& log_message_table();

#endif
