// The end of a list tool's dump: the tools print no end mark, so the GUI programs tell the end
// from the empty lines that close the dump's blocks.
#ifndef DUMP_END_H
#define DUMP_END_H

#include <QByteArray>

#include <functional>
#include <memory>

// Watches a dump as it grows read by read and looks at each byte once, so that a long dump read
// in many pieces costs no more than one read of it.
class DumpEnd {
public:
    virtual ~DumpEnd() = default;
    // Whether dump, the whole dump read so far (it only ever grows), is complete.
    virtual bool reached(const QByteArray& dump) = 0;
};

// A fresh watcher for each dump.
using DumpEndRule = std::function<std::unique_ptr<DumpEnd>()>;

// The dump of icfiles: complete when it holds exactly as many empty lines of one line-end style
// as it has blocks, and ends with one.
class BlankLinesDumpEnd : public DumpEnd {
public:
    explicit BlankLinesDumpEnd(int blocks) : blocks_(blocks) {}
    bool reached(const QByteArray& dump) override;

private:
    int blocks_;
    int scanned_ = 0;
    int lfBlankLines_ = 0;
    int crlfBlankLines_ = 0;
};

// The dump of icregs: complete when it holds exactly `pairs` line feeds followed by a carriage
// return (one in the middle of each CR LF empty line). A count that jumps past it never ends.
class LineFeedCarriageReturnDumpEnd : public DumpEnd {
public:
    explicit LineFeedCarriageReturnDumpEnd(int pairs) : pairs_(pairs) {}
    bool reached(const QByteArray& dump) override;

private:
    int pairs_;
    int scanned_ = 0;
    int found_ = 0;
};

DumpEndRule blankLinesDumpEnd(int blocks);
DumpEndRule lineFeedCarriageReturnDumpEnd(int pairs);

#endif
