/*
 * Turns icinfo's semicolon-separated output into the viewer's records: one tool run per query,
 * except the user database, which is read in pages of 50 for at most 20 pages. The single-record
 * queries share dataFields, which takes the second output line as the data line. The log count
 * holds a LogPositionsMove for its run, and a log page runs through listUnmoved, so listings do
 * not overlap a count.
 */
#include "device_loaders.h"

#include "console_tool.h"
#include "log_positions.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace {

using viewer::isErrorLine;
using viewer::runConsoleTool;
using viewer::splitCsvLine;
using viewer::ToolResult;

// A user-database slot with this AUM ID is empty and is left out of the user list.
const QString emptySlotAumId = QStringLiteral("00.00.00.00.00.00.00.00");
const int usersPageSize = 50;
const int usersPages = 20;

QStringList outputLines(const QString& output) {
    return output.split(QLatin1Char('\n'));
}

QString lineOf(const QStringList& lines, int i) {
    return i < lines.size() ? lines.at(i) : QString();
}

// Device and current-user queries: a short output or any standard error is the failure. Gives
// the error text, or the fields of the data line.
QString dataFields(const ToolResult& result, QStringList& fields) {
    const QStringList lines = outputLines(result.output);
    // Three pieces are a header, the data line and the empty piece after the final line break. A
    // shorter but non-empty output is taken as a message and returned as the error; e.g. "error:
    // x\n" splits into two pieces and is returned whole.
    if (!result.error.isEmpty() || lines.size() < 3) {
        const bool shortOutput = !result.output.isEmpty() && lines.size() < 3;
        return shortOutput ? result.output : result.error;
    }
    fields = splitCsvLine(lines.at(1));
    return QString();
}

int countOf(const QString& field) {
    bool number = false;
    const int total = field.toInt(&number);
    return number && total >= 0 ? total : -1;
}

UserInfo userOf(const QStringList& fields) {
    auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    // The first field is the record number, so the AUM ID is field 1; missing trailing fields stay
    // empty.
    return {QString(), field(0), field(1), field(2), field(3), field(4),
            field(5),  field(6), field(7), field(8), field(9), field(10)};
}

// One page of the user database into users; false when the paging ends here, with error set to
// the text that ended it.
bool readUsersPage(int page, QList<UserInfo>& users, QString& error) {
    // Records are numbered from 1: page 0 asks for records 1 to 50, page 3 for 151 to 200.
    const ToolResult result = runConsoleTool({"-s", QString::number(usersPageSize * page + 1), "-c",
                                              QString::number(usersPageSize), "-p", "-u"});
    error = result.error;
    if (!error.isEmpty())
        return false;
    const QStringList lines = outputLines(result.output);
    // Output that is only a message has no header: the message is the error.
    error = isErrorLine(lines.first()) ? lines.first() : lineOf(lines, 1);
    // A data line with 11 fields holds at least ten semicolons, so a line with nine or fewer, such
    // as a short message, ends the paging.
    if (isErrorLine(error) || error.count(QLatin1Char(';')) <= 9)
        return false;
    error.clear();
    for (const QString& line : lines) {
        if (line == lines.first())
            continue;
        const QStringList fields = splitCsvLine(line);
        // Lines with fewer than three fields, such as the empty piece after the last line break,
        // are skipped.
        if (fields.size() < 3 || fields.at(1) == emptySlotAumId)
            continue;
        users << userOf(fields);
    }
    return true;
}

} // namespace

std::unique_ptr<KeyInfo> loadKeyInfo(const std::atomic<bool>* cancel) {
    const ToolResult result = runConsoleTool({"-k"}, cancel);
    return std::make_unique<KeyInfo>(KeyInfo{result.error, result.output});
}

std::unique_ptr<DeviceInfo> loadDeviceInfo(const std::atomic<bool>* cancel) {
    auto info = std::make_unique<DeviceInfo>();
    QStringList fields;
    info->error = dataFields(runConsoleTool({"-p", "-d"}, cancel), fields);
    if (fields.size() >= 8) {
        QString* target[] = {&info->serialNumber,     &info->productionTime,
                             &info->productionDate,   &info->installationTime,
                             &info->installationDate, &info->statusText,
                             &info->statusCode,       &info->deviceId};
        for (int i = 0; i < 8; ++i)
            *target[i] = fields.at(i);
    }
    return info;
}

std::unique_ptr<WhoInfo> loadWhoInfo(const std::atomic<bool>* cancel) {
    auto info = std::make_unique<WhoInfo>();
    QStringList fields;
    info->error = dataFields(runConsoleTool({"-p", "-w"}, cancel), fields);
    // Only exactly eleven fields fill the record; any other count leaves every field empty, with
    // error as dataFields gave it.
    if (fields.size() == 11) {
        QString* target[] = {&info->aumId,           &info->lastName,
                             &info->firstName,       &info->fathersName,
                             &info->login,           &info->successfulLogins,
                             &info->failedLogins,    &info->blockedFlag,
                             &info->administrator,   &info->changePasswordPermission,
                             &info->autologonEnabled};
        for (int i = 0; i < 11; ++i)
            *target[i] = fields.at(i);
        info->autologonEnabled = info->autologonEnabled.trimmed();
    }
    return info;
}

LogTotals loadLogTotals() {
    const ToolResult result = [] {
        // The guard lives only for the run, so listings wait until the count has ended.
        const viewer::LogPositionsMove move;
        return runConsoleTool({"-p", "-n"});
    }();
    const QStringList lines = outputLines(result.output);
    // Exactly a header, one data line and the final empty piece are expected; anything else gives
    // both counts as -1.
    if (!result.error.isEmpty() || lines.size() != 3)
        return {};
    const QStringList fields = splitCsvLine(lines.at(1));
    if (fields.size() < 2)
        return {};
    return {countOf(fields.at(0)), countOf(fields.at(1))};
}

std::unique_ptr<UsersInfo> loadUsers(QProgressBar* bar, const std::atomic<bool>* stop) {
    auto info = std::make_unique<UsersInfo>();
    bar->setMaximum(usersPageSize * usersPages);
    bar->setValue(0);
    for (int page = 0; page < usersPages; ++page) {
        if (!readUsersPage(page, info->users, info->error))
            break;
        bar->setValue(usersPageSize * page);
        QCoreApplication::processEvents();
        if (stop && *stop)
            break;
    }
    return info;
}

QString loadLogPage(int logType, int start, int end, QStringList& lines,
                    const std::atomic<bool>* cancel) {
    ToolResult result;
    // The run waits until no count is moving the read positions, and runs again if one started
    // meanwhile.
    viewer::listUnmoved(
        [&] {
            result =
                runConsoleTool({"-s", QString::number(start), "-c", QString::number(end - start),
                                "-p", logType == MainLog ? "-m" : "-i"},
                               cancel);
        },
        cancel);
    if (!result.error.isEmpty())
        return result.error;
    const QStringList output = outputLines(result.output);
    // Output that is only a message has no header: the message is the error.
    if (isErrorLine(output.first()))
        return output.first();
    const QStringList appended = output.mid(1);
    lines << appended;
    // Two pieces are one line and the empty piece after its break, so a lone error line there is
    // the error.
    if (appended.size() == 2 && isErrorLine(appended.first()))
        return appended.first();
    return QString();
}
