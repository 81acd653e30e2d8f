#include "registry_list.h"

#include "ansi_text.h"
#include "console_text.h"
#include "list_header.h"
#include "tool_run.h"

#include <vector>

#include <windows.h>

namespace {

// The ANSI calls' largest text: an environment string or path longer than this is refused.
constexpr DWORD longestText = 32767;

ToolPolicy icregsPolicy() {
    ToolPolicy policy;
    policy.tool = QStringLiteral("icregs");
    policy.dumpEnd = lineFeedCarriageReturnDumpEnd(3);
    return policy;
}

} // namespace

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
    const UINT size = GetSystemDirectoryA(buffer.data(), longestText);
    if (size == 0 || size >= longestText)
        return QString();
    return fromAnsi(QByteArray(buffer.data(), int(size)));
}

QString RegistryList::homePath() {
    std::vector<char> buffer(longestText);
    const DWORD size = ExpandEnvironmentStringsA("%HOMEPATH%", buffer.data(), longestText);
    if (size == 0 || size > longestText)
        return QString();
    return fromAnsi(QByteArray(buffer.data()));
}

int RegistryList::startSession(const QString& fileName) {
    switch (listHeader(fileName, QStringLiteral("registry"))) {
    case ListHeader::Unreadable:
        mErrors << QObject::tr("Can't read file");
        return -1;
    case ListHeader::Other:
        mErrors << QObject::tr("Invalid file format");
        return -1;
    case ListHeader::Missing:
    case ListHeader::Fits:
        break;
    }
    close();
    if (!mSession.start({QStringLiteral("-f"), fileName, QStringLiteral("-")})) {
        mErrors << QObject::tr("Unable to start");
        return -1;
    }
    const QString early = mSession.unreadErrorText();
    if (!early.isEmpty()) {
        mErrors << early;
        mSession.discard();
        return -1;
    }
    mFileName = fileName;
    return 0;
}

void RegistryList::close() {
    mSession.quit();
    mFileName.clear();
    mRecords.clear();
    mErrors.clear();
    mFiles.clear();
}

void RegistryList::abandon() {
    mSession.discard();
    mRecords.clear();
    mFiles.clear();
    mRecordFiles.clear();
}

void RegistryList::load(const QString& fileName) {
    mRecordFiles.clear();
    mErrors.clear();
    if (startSession(fileName) != 0) {
        mErrors << QObject::tr("Error while starting database initialization");
        return;
    }
    const QString early = mSession.unreadErrorText();
    if (!early.isEmpty()) {
        mErrors << early;
        abandon();
        return;
    }
    mSession.send(QStringLiteral("#\n"));
    const ToolSession::Dump dump = mSession.readDump();
    if (dump.outcome != ToolSession::Outcome::Answered) {
        const QString errorText = mSession.unreadErrorText();
        mErrors << (errorText.isEmpty() ? QObject::tr("Unable to read") : errorText);
        abandon();
        return;
    }
    readDump(dump.bytes, mConsoleCodec, mPlaces, {mRecordFiles, mVolumes, mFiles, mRecords});
    // The dump comes after the tool has loaded the list: whatever it said by then about the list
    // is a refusal, and an empty list shown in its place would lose the file at the next save.
    const QString loadError = mSession.unreadErrorText();
    if (!loadError.isEmpty()) {
        mErrors << loadError;
        abandon();
        return;
    }
    mFileName = fileName;
}

void RegistryList::setLocationInDevice(const QString& fileName) {
    const ToolRun run = runToolOnce(QStringLiteral("icregs"), {QStringLiteral("-s"), fileName},
                                    mWaitLimit, mWaitLimit);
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
    mErrors.clear();
    if (!run.errorText.isEmpty())
        mErrors << run.errorText;
    return run.output.trimmed();
}
