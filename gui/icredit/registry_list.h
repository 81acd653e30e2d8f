// The registry list editor's only link to a registry list: icregs in command mode, run through
// icregs.bat, holding the list that the administrator opened. RegistryList sends it one-line
// commands, keeps what its dump says about the list in four maps, and runs it once to store the
// list's location in the card and to fetch it back. It never shows a message: every failure is
// appended to mErrors, which the calling window shows and empties.
#ifndef ICREDIT_REGISTRY_LIST_H
#define ICREDIT_REGISTRY_LIST_H

#include "list_session.h"
#include "registry_dump.h"
#include "volume_info.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QTextCodec;
class QWidget;

class RegistryList : public QObject {
    Q_OBJECT

public:
    RegistryList();
    ~RegistryList() override;

    // Starts a session on a list file: 0, or -1 with the reason in mErrors. A file that exists
    // must begin with "REGISTRY" (any case); one that does not is started as an empty list.
    int startSession(const QString& fileName);
    // Ends the session without writing anything it was sent (only finish writes the list) and
    // empties mFileName, mRecords, mErrors and mFiles.
    void close();
    // Ends the session with "q", which makes icregs write the changes it was sent, and tells
    // whether icregs confirmed it by its exit code 0. False, with icregs' reason appended to
    // mErrors, when the list file stayed as it was; the maps keep the last load. No child is
    // left either way, and mFileName stays.
    bool finish();
    // Whether a session holds the list.
    bool isOpen() const { return mSession.isOpen(); }
    // Opens a session on the list file and reads its dump into the maps; success leaves mErrors
    // empty.
    void load(const QString& fileName);
    // Ends a session whose list cannot be trusted without a word, so that nothing it was sent
    // is written, and forgets the records; the list file stays as it was.
    void abandon();

    // Removes one record of the last load; on success every entry of path leaves mRecords.
    void removeRecord(long number, const QString& path);
    // Removes every record of each record path (repeated paths are dropped from the list itself),
    // newest record first, with a progress dialog over parent.
    void removeKeys(QStringList& paths, QWidget* parent);
    // Adds each record path to the list, with a progress dialog over parent. The new records show
    // in mRecords after the next load.
    void addKeys(const QStringList& paths, QWidget* parent);

    // Stores the location of a list file in the card; success leaves mErrors as it was.
    void setLocationInDevice(const QString& fileName);
    // The list file whose location the card holds, or an empty text.
    QString locationInDevice();

    // The Windows system directory (C:\Windows\System32), empty when it cannot be read.
    static QString systemDirectory();
    // %HOMEPATH% expanded (\Users\admin), empty when it cannot be.
    static QString homePath();
    // The fixed volumes of the PC with their boot-sector serials, in the order Windows enumerates
    // them (VolumeInfo fields: device, root, file-system name, two empty texts, serial).
    static QList<VolumeInfo> volumes();
    // The boot-sector serial of a drive (only the root's letter counts), or an empty text.
    static QString serialNumber(const QString& root);
    // True when two fixed NTFS or FAT volumes share a serial, so a serial would not name a volume.
    static bool duplicatedSerials(const QList<VolumeInfo>& volumes);

    // The longest wait for the tool, in milliseconds (30000; tests make it short).
    void setWaitLimit(int milliseconds);

    // Record number to its hive file's number.
    QMap<long, long> mRecordFiles;
    // Volume number to the volume's row of the dump.
    QMap<long, VolumeRow> mVolumes;
    // Hive-file number to the hive file's row of the dump.
    QMap<long, HiveFileRow> mFiles;
    // Record path to record number, one entry a record; the entry inserted last comes first.
    QMultiMap<QString, long> mRecords;
    QStringList mErrors;
    // The list file of the running session; empty when none.
    QString mFileName;
    bool mDuplicatedSerials = false;

private:
    bool succeeded(const ToolSession::Reply& reply) const;
    // A removal's reply: success takes every entry of path out of mRecords, anything else is
    // kept as read.
    void judgeRemoval(const QString& path, const ToolSession::Reply& reply);
    bool changesAllowed(bool needsSession);
    void appendReason(const QString& reason);

    ListSession mSession;
    // The console code page of the session's decoder, chosen with it, for the dump that load reads
    // from its bytes.
    QTextCodec* mConsoleCodec;
    PlaceContext mPlaces;
    int mWaitLimit = 30000;
};

#endif
