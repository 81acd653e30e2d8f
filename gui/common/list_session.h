// One session of a list tool on one list file, as both list editors hold it: the header test,
// the start in command mode, the dump, the commands that change the list, and the end that
// writes it. The tool writes the list only as the session ends with "q", so a save counts as
// done only when the tool ended by itself with exit code 0: anything else leaves the list file
// as it was, and the reason is told.
#ifndef LIST_SESSION_H
#define LIST_SESSION_H

#include "tool_session.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

// What tells the sessions of the two list tools apart.
struct ListPolicy {
    ToolPolicy tool;
    // The list file's first 8 bytes, compared in lower case: "filetsil" or "registry".
    QString header;
    // What the editor says of a list file it cannot read.
    QString unreadable;
    // Whether anything the tool writes to standard error before its dump is complete refuses
    // the list; otherwise such text (a warning of its start) is passed over.
    bool errorTextRefuses = false;
    // What the editor says of a dump that stopped short with nothing on standard error; when
    // empty, what the tool printed on both streams, or else how the wait ended.
    QString dumpUnread;
};

class ListSession {
    Q_DECLARE_TR_FUNCTIONS(ListSession)
public:
    explicit ListSession(ListPolicy policy);

    const ListPolicy& policy() const { return policy_; }
    void setWaitLimit(int milliseconds) { tool_.setWaitLimit(milliseconds); }
    // The child, for what it says and how it is judged; commands that change the list go
    // through the session.
    ToolSession& tool() { return tool_; }
    const ToolSession& tool() const { return tool_; }

    // Whether a child holds the list (it may have ended by itself since).
    bool isOpen() const { return tool_.exists(); }

    // Tests the list file's header and starts the tool on it, after ending any session without
    // a word. False, with the reason appended to errors and no child left, when the file is no
    // list of this tool or the tool refused it at once. A file that does not exist passes: the
    // tool starts an empty list under its name.
    bool open(const QString& fileName, QStringList& errors);
    // Asks for the dump and reads it whole. None, with the reason appended to errors and no
    // child left, when it did not come whole.
    std::optional<QByteArray> dump(QStringList& errors);
    // Ends the session with "q", which makes the tool write the list when it was changed. True
    // only when the tool ended by itself with exit code 0, or with the code of refused changes
    // (-2) and no word after a change was refused: the tool then wrote the changes it took, and
    // a save that fails says why. Otherwise its reason (what it wrote to standard error, or how
    // it ended) is appended to errors. No child is left either way.
    bool finish(QStringList& errors);
    // Ends the session without writing anything it was sent.
    void discard() { tool_.discard(); }
    // Ends a session that was sent nothing with "q" (nothing is written), and one that was sent
    // changes without a word: only finish may write a list.
    void close();

    // The commands that change the list, as ToolSession takes them.
    ToolSession::Reply exchange(const QString& command);
    void post(const QString& command);
    ToolSession::Reply nextReply();

private:
    // The tool's reason for an end that was no success.
    QString reasonOfEnd(const ToolSession::Ending& ending);
    ToolSession::Reply judged(const ToolSession::Reply& reply);

    ListPolicy policy_;
    ToolSession tool_;
    bool changesSent_ = false;
    bool changeRefused_ = false;
};

#endif
