// A console tool for the tests of gui/common: a script named <tool>.bat, first on PATH while the
// object lives, that answers each command line by what the line asks of it.
//   say TEXT      TEXT and CR LF on standard output
//   part TEXT     TEXT without a line end, then nothing more
//   late TEXT     TEXT in two writes, the line end in the second, a moment later
//   warn TEXT     TEXT and CR LF on standard error, then "Success" on standard output
//   note TEXT     TEXT without a line end on standard error, then "Success" on standard output
//   hang          reads and answers nothing more
//   dump          the file "dump" beside the script, on standard output
//   exit N        ends with exit code N, without a word
//   kill SIGNAL   ends by the signal, as when it is stopped from outside
//   q             ends with exit code 0
// Run without "-" as its last argument, it is a one-shot run: prints "out", "err" (standard
// error) and exits with "code" (files beside the script), or hangs when the file "hang" exists.
// Every run appends its arguments, one a line, to "args", and its commands to "commands".
#ifndef FAKE_TOOL_H
#define FAKE_TOOL_H

#include "script_on_path.h"

class FakeTool : public ScriptOnPath {
public:
    explicit FakeTool(const QString& tool);
};

#endif
