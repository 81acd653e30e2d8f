/*
 * Each watcher keeps how many bytes it has already scanned and running counts, so each reached()
 * call counts only matches that end in the new bytes. The two rule functions return factories that
 * make a fresh watcher for each dump.
 */
#include "dump_end.h"

namespace {

// Occurrences of what in bytes, overlapping ones included, apart from those that lay wholly
// within the first `scanned` bytes (counted before).
int newOccurrences(const QByteArray& bytes, const char* what, int scanned) {
    // Starting len-1 bytes back catches a match split across two reads. With scanned 10 and
    // "\r\n\r\n", the search starts at 7: a match at 7 ends in new byte 10, while one at 6 lay
    // wholly within the old bytes.
    const int from = qMax(0, scanned - int(qstrlen(what)) + 1);
    int count = 0;
    for (int at = bytes.indexOf(what, from); at >= 0; at = bytes.indexOf(what, at + 1))
        ++count;
    return count;
}

} // namespace

bool BlankLinesDumpEnd::reached(const QByteArray& dump) {
    lfBlankLines_ += newOccurrences(dump, "\n\n", scanned_);
    crlfBlankLines_ += newOccurrences(dump, "\r\n\r\n", scanned_);
    scanned_ = dump.size();
    const bool allBlocks = lfBlankLines_ == blocks_ || crlfBlankLines_ == blocks_;
    return allBlocks && (dump.endsWith("\n\n") || dump.endsWith("\r\n\r\n"));
}

bool LineFeedCarriageReturnDumpEnd::reached(const QByteArray& dump) {
    found_ += newOccurrences(dump, "\n\r", scanned_);
    scanned_ = dump.size();
    return found_ == pairs_;
}

DumpEndRule blankLinesDumpEnd(int blocks) {
    return [blocks] { return std::make_unique<BlankLinesDumpEnd>(blocks); };
}

DumpEndRule lineFeedCarriageReturnDumpEnd(int pairs) {
    return [pairs] { return std::make_unique<LineFeedCarriageReturnDumpEnd>(pairs); };
}
