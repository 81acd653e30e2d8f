// A console tool in command mode, as the list editors hold it: one child that keeps a list open,
// takes one command a line and answers each with one reply line, prints a dump on request and
// writes the list when it quits. What differs between the tools is the policy.
#ifndef TOOL_SESSION_H
#define TOOL_SESSION_H

#include "console_text.h"
#include "dump_end.h"
#include "tool_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

class QTextCodec;

struct ToolPolicy {
    // The tool run through its batch file: "icfiles" runs icfiles.bat.
    QString tool;
    // The longest wait for the start, for a reply, for each piece of a dump and for the end.
    int waitLimit = 30000;
    // The codec of the commands written to the tool.
    QByteArray commandCodec = "IBM866";
    // The words that begin a successful reply (lower-cased).
    QStringList successWords = successReplyWords();
    DumpEndRule dumpEnd;
};

class ToolSession {
    Q_DECLARE_TR_FUNCTIONS(ToolSession)
public:
    // How a wait for the tool ended: with what was asked for, with the tool's end, or with the
    // wait limit.
    enum class Outcome { Answered, Ended, Silent };
    struct Reply {
        Outcome outcome;
        QString text;
    };
    struct Dump {
        Outcome outcome;
        QByteArray bytes; // as far as it came, each read cut at its first NUL byte
    };

    explicit ToolSession(ToolPolicy policy);
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    const ToolPolicy& policy() const { return policy_; }
    void setWaitLimit(int milliseconds) { policy_.waitLimit = milliseconds; }

    // Starts a child with its standard error going to the session's error file (emptied);
    // false, with no child left, when it did not start within the limit.
    bool start(const QStringList& arguments);
    // Whether there is a child, running or ended by itself.
    bool exists() const { return process_ != nullptr; }
    bool running() const;

    // What the child wrote to standard output and was not read yet, without waiting; decoded.
    QString pendingOutput();
    // What the child wrote to standard error since the last read of it, decoded.
    QString unreadErrorText();
    // The same up to its last line end: the rest may be a line the tool is still writing, which
    // the next read takes whole.
    QString unreadErrorLines();
    // Marks everything in the error file as read.
    void skipErrorText();

    // Writes one command and reads its reply up to the reply's line end: a reply judged on a
    // part of it could miss the word that decides. A tool that does not answer within the limit
    // is ended, since its late reply would be taken for the next command's; the ended child stays
    // until the next start, so that every later command finds it not running.
    Reply exchange(const QString& command);
    // Writes a command that has no reply line.
    void send(const QString& command);
    // Writes a command (with its line end) whose reply nextReply reads later, in the commands'
    // order. Commands written ahead of the reply waited for spare the tool and the program a
    // wake-up per command; the caller bounds how far ahead it writes. Both pipes may fill
    // meanwhile: the child's writes are buffered and its output read while a reply is waited for.
    void post(const QString& command);
    // Reads the reply of the oldest posted command not answered yet: the tool's next line, up to
    // its line end, each command having one. What follows that line end is the next commands'
    // replies. Outcomes as for exchange: a silent tool is ended, and every later reply finds it
    // not running.
    Reply nextReply();
    // Posted commands whose replies were not read yet.
    int unanswered() const { return unanswered_; }
    // Whether a reply counts as success by the policy's words.
    bool isSuccess(const QString& reply) const;
    // Reads a dump until the policy's end rule is met.
    Dump readDump();

    // How a child ended after "q": by itself with an exit code, by a signal (its number in
    // code), or not within the limit (it was then killed).
    struct Ending {
        enum class How { Exited, Signalled, Silent };
        How how;
        int code;
        bool succeeded() const { return how == How::Exited && code == 0; }
    };
    // Writes "q" and waits for the child to end. No child is left. With no child, it is as if
    // one had ended with code 0.
    Ending quit();
    // Ends the child without a word (nothing it was sent is written). No child is left.
    void discard();

    QString decode(const QByteArray& bytes) const;
    // What the administrator is told when a wait ended without the answer.
    QString describe(Outcome outcome) const;

private:
    QByteArray readOutput();
    // Output read ahead of the reply that consumes it, from its first byte not taken yet.
    QByteArray takeReadAhead(int end);
    QByteArray readErrorFile(bool wholeLines);
    // The outcome of a wait that got no line end: a tool still running is ended, since its late
    // reply would be taken for the next command's.
    Outcome endWithoutReply();

    ToolPolicy policy_;
    std::unique_ptr<ToolProcess> process_;
    QTemporaryFile errorFile_;
    qint64 errorReadPosition_ = 0;
    QByteArray readAhead_;
    int readAheadStart_ = 0;
    // Posted commands not written yet: each wait for a reply writes them in one piece.
    QString posted_;
    int unanswered_ = 0;
    QTextCodec* decoder_;
    QTextCodec* commandCodec_;
};

#endif
