// A fake icinfo.bat for the viewer's tests: a script first on PATH that records the arguments of
// every run and replays the output the test lays out for that argument list.
#ifndef FAKE_ICINFO_H
#define FAKE_ICINFO_H

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

class FakeIcinfo {
public:
    FakeIcinfo();
    ~FakeIcinfo();
    FakeIcinfo(const FakeIcinfo&) = delete;
    FakeIcinfo& operator=(const FakeIcinfo&) = delete;

    // What a run with exactly these arguments prints (lines end in CR LF as icinfo's do when the
    // text holds "\n" only).
    void setOutput(const QStringList& arguments, const QByteArray& output,
                   const QByteArray& errorText = QByteArray());
    // What only the n-th run (from 1) with these arguments prints.
    void setOutputOfRun(int n, const QStringList& arguments, const QByteArray& output,
                        const QByteArray& errorText = QByteArray());
    // Runs with these arguments wait, before they print, until release() (or until killed).
    void hold(const QStringList& arguments);
    void release();
    // Whether a held run has started, and whether it has ended (by release or kill).
    bool heldRunStarted() const;
    bool heldRunAlive() const;

    // Arguments of every run, in start order.
    QList<QStringList> runs() const;

    // Turns "\n" into CR LF.
    static QByteArray crlf(QByteArray text);

private:
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    static QString key(const QStringList& arguments);

    QTemporaryDir dir_;
    QByteArray oldPath_;
};

#endif
