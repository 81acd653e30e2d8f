// The exit status of the list tools.
#pragma once

enum ToolExitCode : int {
    TOOL_EXIT_OK = 0,
    TOOL_EXIT_NOT_ADMIN_OR_USAGE = -1,
    TOOL_EXIT_RECORDS_FAILED = -2,
    TOOL_EXIT_CARD_FAILED = -3,
    TOOL_EXIT_DUPLICATED_SERIALS = -4,
};
