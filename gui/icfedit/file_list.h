// The list front end: every read of a file list and every change to it goes through icfiles in
// command mode, run as a child through icfiles.bat. FileList keeps the records of the open list
// for the main window and the list-editing dialog.
#ifndef FILE_LIST_H
#define FILE_LIST_H

#include "list_session.h"
#include "tool_run.h"
#include "volume_info.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The editor's code for a volume's file system.
enum FsKind { FsFat = 0, FsFat16 = 1, FsFat32 = 2, FsNtfs = 3, FsExt2 = 4, FsExt3 = 5, FsExt4 = 6 };

// (volume identity, path inside the file system): a device name in FileList::records, a serial
// number text in FileList::unmountedRecords.
using RecordKey = QPair<QString, QString>;

struct RecordInfo {
    // The number icfiles gives the record in its dump and expects in a removal.
    quint32 number = 0;
    qint32 reserved = 0;
    int fsKind = FsFat;
};

class FileList {
public:
    FileList();
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Starts the list child on a list file: 0, or -1 with the reason in errors.
    int openList(const QString& fileName);
    // Ends the list child without writing anything (only finish writes the list) and empties
    // records, charsets and errors.
    void close();
    // Ends the list child with "q", which makes icfiles write the changes it was sent, and tells
    // whether icfiles confirmed it by its exit code 0; then it is closed. False, with icfiles'
    // reason in errors and the records of the last load kept, when the list file stayed as it
    // was. No child is left either way.
    bool finish();
    // Ends the list child without "q", so that it writes none of the changes it was sent.
    void abandon();
    // Whether a list child runs, which the record numbers of the last load are valid for.
    bool isOpen() const { return session_.isOpen(); }
    // Opens a fresh list child on the list file and fills the records and charsets from its dump.
    void load(const QString& fileName);
    // Asks the list child (opened on fileName when there is none) to add the file at a local
    // path; success leaves errors empty.
    void addFile(const QString& localPath, const QString& fileName);
    // Asks the list child to remove a record of the last load; success leaves errors empty.
    void removeRecord(quint32 number, const QString& fileName);
    // The numbers of records under a key of records, the most recently added first.
    QList<quint32> recordNumbers(const QString& volume, const QString& path) const;
    // Empties both record maps, nothing else.
    void clear();
    // Fills the records and charsets from a dump as load reads it, the volumes mounted here keyed
    // by their upper-case serial numbers; a dump of fewer than two blocks is "Invalid output".
    void parseDump(const QString& dump, const QMap<QString, VolumeInfo>& mounted);
    static QList<VolumeInfo> volumes();

    // Stores the location of a list file in the card; success leaves errors as they were.
    void setLocationInDevice(const QString& fileName);
    // The list file whose location the card holds, or an empty text.
    QString locationInDevice();

    // The longest wait for a child, in milliseconds (30000; tests make it short).
    void setWaitLimit(int milliseconds);

    // Records on the volumes mounted here, by (device, path); several may share a key.
    QMultiMap<RecordKey, RecordInfo> records;
    // Records on volumes not mounted here, by (upper-case serial, path).
    QMap<RecordKey, RecordInfo> unmountedRecords;
    QStringList errors;
    // Told how far a load has read the dump's file lines (value of maximum): 0 of 0 when the
    // dump is asked for, then in batches as the lines are taken, the last count at the end.
    std::function<void(int value, int maximum)> progress;
    // Serial number text to code-page text, as the dump prints them.
    QMap<QString, QString> charsets;
    bool duplicatedSerials = false;

private:
    struct VolumeLine {
        QString serial;
        QString type;
        // The mounted volume of that serial number, looked up once for all the volume's files.
        bool mounted = false;
        QString device;
        int mountedKind = -1;
    };
    std::optional<bool> exchange(const QString& command, const QString& fileName,
                                 QString& errorText);
    void addRecord(const VolumeLine& volume, const QString& path, quint32 number);
    ToolRun runOnce(const QStringList& arguments);

    ListSession session_;
};

#endif
