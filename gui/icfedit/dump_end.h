// The end of the dump that icfiles prints for "#": two blocks, each ending with an empty line.
#ifndef ICFEDIT_DUMP_END_H
#define ICFEDIT_DUMP_END_H

#include <QByteArray>

// Watches a dump as it grows read by read and looks at each byte once, so that a long dump read
// in many pieces costs no more than one read of it.
class DumpEnd {
public:
    // Whether dump, the whole dump read so far (it only ever grows), holds exactly two empty
    // lines of one line-end style and ends with one.
    bool reached(const QByteArray& dump);

private:
    int scanned_ = 0;
    int lfBlankLines_ = 0;
    int crlfBlankLines_ = 0;
};

#endif
