// One log of the card, held lazily: its record count is known when it is made, its records are
// loaded 100 a page, only for the pages a view asks for, by a loader thread that runs icinfo per
// page.
#ifndef ICINFO_GUI_TPM_LOG_READER_H
#define ICINFO_GUI_TPM_LOG_READER_H

#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;
class TpmLogReader;

// How long the loader idles between looks at an empty queue.
struct LoaderTiming {
    std::chrono::milliseconds poll{300};
};

class TpmLogThread : public QThread {
    Q_OBJECT
public:
    explicit TpmLogThread(TpmLogReader* reader);

signals:
    void dataChanged(int index);
    void pageFailed(const QString& error);

protected:
    void run() override;

private:
    TpmLogReader* reader_;
};

class TpmLogReader : public QObject {
    Q_OBJECT
public:
    static const int pageSize = 100;

    // A log (type 0 main log, 1 integrity log) of total records (none when negative, as for a
    // count that could not be read); starts the loader.
    TpmLogReader(int logType, int total, const LoaderTiming& timing = LoaderTiming());
    ~TpmLogReader() override;

    // Record i's line; nothing when it is not loaded yet, and then its page is queued.
    std::optional<QString> record(int i);
    int total() const;
    int logType() const { return logType_; }

    // Prints a range of the loaded records that the user chooses. Its progress shows once the
    // print has taken progressDelay (the progress dialog's own default).
    void print(QPrinter* printer,
               std::chrono::milliseconds progressDelay = std::chrono::milliseconds(4000));

    // Ends the loader at once: it takes no further page, and the tool of a page it is loading is
    // killed, the page neither stored nor reported. The reader stays usable with the records it
    // holds; stopping again does nothing.
    void stop();

signals:
    // Record index was stored (in the GUI thread, once per record).
    void dataChanged(int index);
    // Around the drop of the record count to 0 after a failed page.
    void aboutToBeEmptied();
    void emptied();

private slots:
    void pageFailed(const QString& error);

private:
    friend class TpmLogThread;

    // Loader side: the next page to load, waiting while none is queued; false once stopping.
    bool takePage(int& page);
    // Whether a page taken off the queue needs no run: beyond the log, already stored, tried
    // without filling it, or the log failed.
    bool pageNeedsNoRun(int first, int end) const;
    // Stores the page's lines from slot first on, up to the first error line; each stored
    // record is announced through the thread.
    void storePage(int page, int first, int end, const QStringList& lines);
    bool stored(int i) const;
    // Record i's line as stored now, queueing nothing.
    std::optional<QString> storedRecord(int i) const;
    void wakeLoader();

    std::unique_ptr<TpmLogThread> thread_;
    const int logType_;
    int count_;
    mutable QReadWriteLock queueLock_;
    QList<int> queue_;
    // Pages that were loaded without filling their last slot: never run again.
    QSet<int> attempted_;
    mutable QReadWriteLock recordsLock_;
    std::vector<std::optional<QString>> slots_;
    bool failed_ = false;

    const LoaderTiming timing_;
    QMutex wakeMutex_;
    QWaitCondition wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> cancel_{false};
};

#endif
