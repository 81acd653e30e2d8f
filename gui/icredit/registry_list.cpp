/*
 * Runs icregs for the registry list editor: the constructor fills the place context that every
 * dump is read against, the session methods open, end or drop an icregs session on a list file,
 * and load reads that session's dump into the four public maps. Every failure goes into mErrors.
 * load depends on startSession calling close first, so an earlier session never keeps running. Two
 * methods instead run icregs once, with "-s" or "-g", to store or fetch the list's location in the
 * card.
 */
#include "registry_list.h"

#include "ansi_text.h"
#include "console_text.h"
#include "tool_run.h"

#include <vector>

#include <windows.h>

namespace {

// The ANSI calls' largest text: an environment string or path longer than this is refused.
constexpr DWORD longestText = 32767;

ListPolicy icregsPolicy() {
    ListPolicy policy;
    policy.tool.tool = QStringLiteral("icregs");
    policy.tool.dumpEnd = lineFeedCarriageReturnDumpEnd(3);
    policy.header = QStringLiteral("registry");
    policy.unreadable = QObject::tr("Can't read file");
    policy.errorTextRefuses = true;
    policy.dumpUnread = QObject::tr("Unable to read");
    return policy;
}

} // namespace

// The home path loses its leading backslash so that it can follow the system root's three
// characters ("C:\" from "C:\Windows\System32"). The serial check made here is repeated before
// each bulk change.
RegistryList::RegistryList() : mSession(icregsPolicy()), mConsoleCodec(consoleCodec()) {
    mPlaces.homePath = homePath();
    if (mPlaces.homePath.startsWith(QLatin1Char('\\')))
        mPlaces.homePath.remove(0, 1);
    mPlaces.systemDirectory = systemDirectory();
    mPlaces.systemSerial = serialNumber(mPlaces.systemDirectory.left(3));
    mDuplicatedSerials = duplicatedSerials(volumes());
}

RegistryList::~RegistryList() {
    close();
}

void RegistryList::setWaitLimit(int milliseconds) {
    mWaitLimit = milliseconds;
    mSession.setWaitLimit(milliseconds);
}

QString RegistryList::systemDirectory() {
    std::vector<char> buffer(longestText);
    // The return value is the length without the terminator, or the needed size when the buffer
    // was too small, so a size at or above the buffer length means nothing usable was written.
    const UINT size = GetSystemDirectoryA(buffer.data(), longestText);
    if (size == 0 || size >= longestText)
        return QString();
    return fromAnsi(QByteArray(buffer.data(), int(size)));
}

QString RegistryList::homePath() {
    std::vector<char> buffer(longestText);
    // This returns the length including the terminator, so only a size above the buffer length
    // means it did not fit; the text is then read up to its terminator.
    const DWORD size = ExpandEnvironmentStringsA("%HOMEPATH%", buffer.data(), longestText);
    if (size == 0 || size > longestText)
        return QString();
    return fromAnsi(QByteArray(buffer.data()));
}

int RegistryList::startSession(const QString& fileName) {
    // On failure, mFileName stays empty because close has just cleared it.
    close();
    if (!mSession.open(fileName, mErrors))
        return -1;
    mFileName = fileName;
    return 0;
}

void RegistryList::close() {
    mSession.close();
    mFileName.clear();
    mRecords.clear();
    mErrors.clear();
    mFiles.clear();
}

bool RegistryList::finish() {
    return mSession.finish(mErrors);
}

void RegistryList::abandon() {
    mSession.discard();
    mRecords.clear();
    mFiles.clear();
    mRecordFiles.clear();
}

void RegistryList::load(const QString& fileName) {
    // close leaves mRecordFiles, so it is emptied here. A failed dump drops the session, the
    // records and the files, while mVolumes keeps its rows.
    mRecordFiles.clear();
    mErrors.clear();
    if (startSession(fileName) != 0) {
        mErrors << QObject::tr("Error while starting database initialization");
        return;
    }
    const std::optional<QByteArray> dump = mSession.dump(mErrors);
    if (!dump) {
        abandon();
        return;
    }
    readDump(*dump, mConsoleCodec, mPlaces, {mRecordFiles, mVolumes, mFiles, mRecords});
}

void RegistryList::setLocationInDevice(const QString& fileName) {
    const ToolRun run = runToolOnce(QStringLiteral("icregs"), {QStringLiteral("-s"), fileName},
                                    mWaitLimit, mWaitLimit);
    // The checks run in this order, and mErrors is not cleared, so success adds nothing.
    if (!run.started)
        mErrors << QObject::tr("Unable to start");
    else if (!run.errorText.isEmpty())
        mErrors << run.errorText;
    else if (!run.ended)
        mErrors << QObject::tr("Unable to read");
}

QString RegistryList::locationInDevice() {
    const ToolRun run =
        runToolOnce(QStringLiteral("icregs"), {QStringLiteral("-g")}, mWaitLimit, mWaitLimit);
    if (!run.started) {
        mErrors << QObject::tr("Unable to start");
        return QString();
    }
    // mErrors is emptied only once the tool has started, so a start failure is added after earlier
    // errors. Trimming drops the output's line end.
    mErrors.clear();
    if (!run.errorText.isEmpty())
        mErrors << run.errorText;
    return run.output.trimmed();
}
