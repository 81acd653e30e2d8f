/*
 * Holds one ToolProcess per start, with standard error going to a temporary file that is read
 * onward from a kept position. Standard output passes through readAhead_, whose bytes before
 * readAheadStart_ are already taken, so bytes read past one reply stay for the next. exchange and
 * nextReply wait under one deadline for a line end and end a silent tool through endWithoutReply.
 * send, exchange, nextReply and readDump use process_ unchecked, so they need a start first.
 */
#include "tool_session.h"

#include "ansi_text.h"
#include "console_text.h"
#include "host_file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <windows.h>

namespace {

// The PC's folder of temporary files, as a host folder, made when it is missing; the system
// drive's root when the PC names none.
QString pcTemporaryFolder() {
    // GetTempPathA returns the length without its terminating NUL, 0 on failure, and the size it
    // needs when the 260-byte buffer is too small; both of the last two cases fall back to the
    // root.
    char buffer[MAX_PATH];
    const DWORD size = GetTempPathA(sizeof(buffer), buffer);
    const QString windows = size == 0 || size >= sizeof(buffer)
                                ? QStringLiteral("C:\\")
                                : fromAnsi(QByteArray(buffer, int(size)));
    const QString folder = hostFile(windows);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// policy_ is declared first, so it is moved in before commandCodec_ reads policy_.commandCodec;
// the error file is only named here, and QTemporaryFile replaces the X's when start opens it.
ToolSession::ToolSession(ToolPolicy policy)
    : policy_(std::move(policy)),
      errorFile_(pcTemporaryFolder() + QLatin1Char('/') + QCoreApplication::applicationName() +
                 QLatin1String("-errors-XXXXXX")),
      decoder_(consoleCodec()), commandCodec_(QTextCodec::codecForName(policy_.commandCodec)) {}

ToolSession::~ToolSession() {
    discard();
}

bool ToolSession::running() const {
    return process_ && process_->state() == QProcess::Running;
}

bool ToolSession::start(const QStringList& arguments) {
    discard();
    // The error file stays open across starts, and the child truncates it at each start, so
    // reading begins again at 0.
    if (!errorFile_.isOpen() && !errorFile_.open())
        return false;
    errorReadPosition_ = 0;
    process_ = std::make_unique<ToolProcess>();
    process_->startTool(policy_.tool, arguments, errorFile_.fileName());
    if (process_->waitForStarted(policy_.waitLimit))
        return true;
    discard();
    return false;
}

QString ToolSession::decode(const QByteArray& bytes) const {
    return consoleText(bytes, decoder_);
}

QByteArray ToolSession::readOutput() {
    // Bytes read ahead by nextReply come before the pipe's new ones, which keeps their order; the
    // joined bytes are cut at their first NUL.
    return cutAtNul(takeReadAhead(readAhead_.size()) + process_->readAllStandardOutput());
}

// Example: readAhead_ holds "ok\n" plus "no\n" from start 0; takeReadAhead(3) gives "ok\n" and
// start 3, then takeReadAhead(6) gives "no\n" and, with everything taken, clears the buffer.
QByteArray ToolSession::takeReadAhead(int end) {
    const QByteArray taken = readAhead_.mid(readAheadStart_, end - readAheadStart_);
    readAheadStart_ = end;
    if (readAheadStart_ == readAhead_.size()) {
        readAhead_.clear();
        readAheadStart_ = 0;
    }
    return taken;
}

QString ToolSession::pendingOutput() {
    if (!process_)
        return QString();
    process_->waitForReadyRead(0);
    return decode(readOutput());
}

QByteArray ToolSession::readErrorFile(bool wholeLines) {
    QFile file(errorFile_.fileName());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(errorReadPosition_))
        return QByteArray();
    QByteArray text = file.readAll();
    if (wholeLines)
        text.truncate(text.lastIndexOf('\n') + 1);
    errorReadPosition_ += text.size();
    return text;
}

QString ToolSession::unreadErrorText() {
    return decode(readErrorFile(false));
}

QString ToolSession::unreadErrorLines() {
    return decode(readErrorFile(true));
}

void ToolSession::skipErrorText() {
    errorReadPosition_ = QFileInfo(errorFile_.fileName()).size();
}

void ToolSession::send(const QString& command) {
    process_->write(commandCodec_->fromUnicode(command));
}

ToolSession::Reply ToolSession::exchange(const QString& command) {
    send(command);
    QByteArray reply;
    const QDeadlineTimer deadline(policy_.waitLimit);
    // One deadline bounds the whole reply; with a negative limit, remainingTime is -1, which the
    // wait takes as no limit.
    while (!reply.contains('\n') && process_->waitForReadyRead(int(deadline.remainingTime())))
        reply += readOutput();
    // Takes what the last wait read before it returned false, such as output that came with the
    // child's end.
    reply += readOutput();
    if (reply.contains('\n'))
        return {Outcome::Answered, decode(reply)};
    return {endWithoutReply(), decode(reply)};
}

ToolSession::Outcome ToolSession::endWithoutReply() {
    if (!running())
        return Outcome::Ended;
    process_->kill();
    process_->waitForFinished(policy_.waitLimit);
    return Outcome::Silent;
}

void ToolSession::post(const QString& command) {
    posted_ += command;
    ++unanswered_;
}

ToolSession::Reply ToolSession::nextReply() {
    if (!posted_.isEmpty()) {
        send(posted_);
        posted_.clear();
    }
    unanswered_ = qMax(unanswered_ - 1, 0);
    const QDeadlineTimer deadline(policy_.waitLimit);
    int end = readAhead_.indexOf('\n', readAheadStart_);
    // Loops until a line end arrives or a wait returns false, at the limit or at the child's end.
    for (bool more = true; end < 0 && more;) {
        more = process_->waitForReadyRead(int(deadline.remainingTime()));
        // Each line is cut at its NUL byte as it is decoded: a NUL must not cut off the lines
        // that came with it.
        readAhead_ = takeReadAhead(readAhead_.size()) + process_->readAllStandardOutput();
        end = readAhead_.indexOf('\n');
    }
    if (end >= 0)
        return {Outcome::Answered, decode(takeReadAhead(end + 1))};
    const QByteArray part = takeReadAhead(readAhead_.size());
    return {endWithoutReply(), decode(part)};
}

bool ToolSession::isSuccess(const QString& reply) const {
    return isSuccessReply(reply, policy_.successWords);
}

ToolSession::Dump ToolSession::readDump() {
    const std::unique_ptr<DumpEnd> end = policy_.dumpEnd();
    Dump dump{Outcome::Answered, QByteArray()};
    while (!end->reached(dump.bytes)) {
        if (!process_->waitForReadyRead(policy_.waitLimit)) {
            dump.outcome = running() ? Outcome::Silent : Outcome::Ended;
            return dump;
        }
        dump.bytes += readOutput();
    }
    return dump;
}

ToolSession::Ending ToolSession::quit() {
    if (!process_)
        return {Ending::How::Exited, 0};
    process_->write("q\n");
    process_->waitForFinished(policy_.waitLimit);
    // A child not ended within the limit stays Silent with code -1, and discard below kills it.
    Ending ending{Ending::How::Silent, -1};
    if (process_->state() == QProcess::NotRunning)
        ending = {process_->exitStatus() == QProcess::NormalExit ? Ending::How::Exited
                                                                 : Ending::How::Signalled,
                  process_->exitCode()};
    discard();
    return ending;
}

void ToolSession::discard() {
    readAhead_.clear();
    readAheadStart_ = 0;
    posted_.clear();
    unanswered_ = 0;
    if (!process_)
        return;
    process_->kill();
    process_->waitForFinished(policy_.waitLimit);
    process_.reset();
}

QString ToolSession::describe(Outcome outcome) const {
    switch (outcome) {
    case Outcome::Ended:
        return tr("%1 ended without answering").arg(policy_.tool);
    case Outcome::Silent:
        // Integer division: a limit of 30000 ms reads 30 s, and one of 1500 ms reads 1 s.
        return tr("%1 did not answer within %2 s").arg(policy_.tool).arg(policy_.waitLimit / 1000);
    case Outcome::Answered:
        break;
    }
    return QString();
}
