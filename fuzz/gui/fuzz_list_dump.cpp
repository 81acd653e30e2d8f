// The dump that icfiles prints for "#", as the file list editor reads it: arbitrary bytes cut
// into reads at arbitrary places. After every read the editor's watch for the dump's end must
// agree with the rule it implements, taken on the whole dump read so far: exactly two empty
// lines of one line-end style (overlapping ones counted), and the dump ends with one. The dump
// then parses into records of known file-system kinds, at most one for each file line, or into
// "Invalid output" and no record when it has fewer than two blocks.
#include "dump_end.h"
#include "file_list.h"

#include <win32_testing.hpp>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

int occurrences(const QByteArray& bytes, const char* what) {
    int count = 0;
    for (int at = bytes.indexOf(what); at >= 0; at = bytes.indexOf(what, at + 1))
        ++count;
    return count;
}

bool endReached(const QByteArray& dump) {
    const bool twoBlocks = occurrences(dump, "\n\n") == 2 || occurrences(dump, "\r\n\r\n") == 2;
    return twoBlocks && (dump.endsWith("\n\n") || dump.endsWith("\r\n\r\n"));
}

// The editor's list on a PC of its own, with the volumes mounted there as load finds them.
struct Editor {
    win32::TemporaryPc pc;
    FileList list;
    QMap<QString, VolumeInfo> mounted;

    Editor() {
        for (const VolumeInfo& volume : FileList::volumes())
            mounted.insert(volume.serial.toUpper(), volume);
    }
};

bool knownKind(const RecordInfo& record) {
    return record.fsKind >= FsFat && record.fsKind <= FsExt4;
}

void checkParse(const QByteArray& dump) {
    static Editor editor;
    FileList& list = editor.list;
    list.clear();
    list.charsets.clear();
    list.errors.clear();
    const QString text = QString::fromLatin1(dump);
    list.parseDump(text, editor.mounted);
    const QStringList blocks = text.split(QStringLiteral("\n\r"));
    if (blocks.size() < 2) {
        if (list.errors != QStringList{QStringLiteral("Invalid output")} || !list.records.isEmpty() ||
            !list.unmountedRecords.isEmpty())
            __builtin_trap();
        return;
    }
    if (!list.errors.isEmpty() ||
        list.records.size() + list.unmountedRecords.size() > blocks[1].count('\n') + 1)
        __builtin_trap();
    for (const RecordInfo& record : list.records)
        if (!knownKind(record))
            __builtin_trap();
    for (const RecordInfo& record : list.unmountedRecords)
        if (!knownKind(record))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte gives the length of most reads; a read of length 0 takes the rest.
    const std::size_t piece = data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    BlankLinesDumpEnd end(2);
    QByteArray dump;
    int at = 0;
    do {
        const int length = piece ? static_cast<int>(piece) : bytes.size();
        dump += bytes.mid(at, length);
        at += length;
        const bool reached = end.reached(dump);
        if (reached != endReached(dump))
            __builtin_trap();
        if (reached)
            break;
    } while (at < bytes.size());
    checkParse(dump);
    return 0;
}
