/*
 * Wraps a ToolSession in two flags. changesSent_ marks that a command changing the list went out.
 * changeRefused_ marks a reply that was no answer or no success. A session runs open, then dump,
 * then exchange, post and nextReply, then finish or close. Both finish and close clear the flags,
 * and close discards rather than quits once changes went out, so only finish can write the list.
 */
#include "list_session.h"

#include "list_header.h"

namespace {

// The exit code of a list tool that refused a change or failed to save (-2), as the PC reports
// it.
constexpr int changesRefusedCode = 254;

} // namespace

ListSession::ListSession(ListPolicy policy) : policy_(std::move(policy)), tool_(policy_.tool) {}

bool ListSession::open(const QString& fileName, QStringList& errors) {
    switch (listHeader(fileName, policy_.header)) {
    case ListHeader::Unreadable:
        errors << policy_.unreadable;
        return false;
    case ListHeader::Other:
        errors << QObject::tr("Invalid file format");
        return false;
    case ListHeader::Missing:
    case ListHeader::Fits:
        break;
    }
    // The earlier session ends only after the header test has passed, so a file refused by that
    // test leaves the previous child running.
    close();
    QString listName = fileName;
    // The tool is given backslashes: C:/lists/a.fdb becomes C:\lists\a.fdb.
    listName.replace('/', '\\');
    if (!tool_.start({QStringLiteral("-f"), listName, QStringLiteral("-")})) {
        errors << QObject::tr("Unable to start");
        return false;
    }
    // Output already waiting right after the start counts as the tool refusing the list; standard
    // error joins it only where the policy makes such text a refusal.
    QString early = tool_.pendingOutput();
    if (policy_.errorTextRefuses)
        early.prepend(tool_.unreadErrorText());
    if (early.isEmpty())
        return true;
    errors << early;
    tool_.discard();
    return false;
}

std::optional<QByteArray> ListSession::dump(QStringList& errors) {
    tool_.send(QStringLiteral("#\n"));
    const ToolSession::Dump read = tool_.readDump();
    // The dump comes after the tool has loaded the list: whatever it said by then about the
    // list is a refusal where the policy says so, and an empty list shown in its place would
    // lose the file at the next save.
    const QString errorText = tool_.unreadErrorText();
    if (read.outcome == ToolSession::Outcome::Answered &&
        (errorText.isEmpty() || !policy_.errorTextRefuses))
        return read.bytes;
    // The reason is built in this order: the standard error text; then, without a policy text, the
    // decoded dump and any remaining output; else the policy text if standard error was silent;
    // and last, how the wait ended.
    QString said = errorText;
    if (policy_.dumpUnread.isEmpty())
        said += tool_.decode(read.bytes) + tool_.pendingOutput();
    else if (said.isEmpty())
        said = policy_.dumpUnread;
    if (said.isEmpty())
        said = tool_.describe(read.outcome);
    errors << said;
    tool_.discard();
    return std::nullopt;
}

ToolSession::Reply ListSession::exchange(const QString& command) {
    // The flag is set before the command goes out, so a later close discards the session even when
    // this exchange fails.
    changesSent_ = true;
    return judged(tool_.exchange(command));
}

ToolSession::Reply ListSession::nextReply() {
    return judged(tool_.nextReply());
}

ToolSession::Reply ListSession::judged(const ToolSession::Reply& reply) {
    // A reply that is not an answer also counts as a refusal, which lets finish accept the
    // refused-changes exit code afterwards.
    if (reply.outcome != ToolSession::Outcome::Answered || !tool_.isSuccess(reply.text))
        changeRefused_ = true;
    return reply;
}

void ListSession::post(const QString& command) {
    changesSent_ = true;
    tool_.post(command);
}

bool ListSession::finish(QStringList& errors) {
    const ToolSession::Ending ending = tool_.quit();
    // The flag is read before the reset below, because only this copy decides the refused-changes
    // case.
    const bool refused = changeRefused_;
    changesSent_ = false;
    changeRefused_ = false;
    const QString errorText = tool_.unreadErrorText();
    if (ending.succeeded())
        return true;
    // Exit code 254 passes only with a refusal and a silent standard error; the same code without
    // a refusal is reported as a failure.
    if (refused && errorText.isEmpty() && ending.how == ToolSession::Ending::How::Exited &&
        ending.code == changesRefusedCode)
        return true;
    errors << (errorText.isEmpty() ? reasonOfEnd(ending) : errorText);
    return false;
}

void ListSession::close() {
    if (changesSent_)
        tool_.discard();
    else
        tool_.quit();
    changesSent_ = false;
    changeRefused_ = false;
}

QString ListSession::reasonOfEnd(const ToolSession::Ending& ending) {
    const QString& tool = policy_.tool.tool;
    switch (ending.how) {
    case ToolSession::Ending::How::Exited:
        return tr("%1 ended with code %2 and did not save the list").arg(tool).arg(ending.code);
    case ToolSession::Ending::How::Signalled:
        return tr("%1 was stopped before it saved the list").arg(tool);
    case ToolSession::Ending::How::Silent:
        break;
    }
    return tool_.describe(ToolSession::Outcome::Silent);
}
