/*
 * Loads a log's records on demand. record() queues the page of a missing record and wakes the
 * loader thread, which takes pages off the queue, runs the tool for each one and stores its lines
 * in slots_ for the GUI to read. Pages are numbered from 1. queueLock_ guards the queue and
 * attempted_; recordsLock_ guards slots_, count_ and failed_. A failed page empties the whole log
 * through a GUI-thread slot.
 */
#include "TpmLogReader.h"

#include "console_tool.h"
#include "device_loaders.h"
#include "dialogs.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>

TpmLogThread::TpmLogThread(TpmLogReader* reader) : reader_(reader) {}

void TpmLogThread::run() {
    int page = 0;
    while (reader_->takePage(page)) {
        // For page 3 of a 250-record log, first is 200 and end is 250, so the last page may be
        // short.
        const int first = TpmLogReader::pageSize * (page - 1);
        const int end = std::min(reader_->total(), TpmLogReader::pageSize * page);
        if (reader_->pageNeedsNoRun(first, end))
            continue;
        QStringList lines;
        const QString error = loadLogPage(reader_->logType(), first, end, lines, &reader_->cancel_);
        // A stop kills the tool, so the page it was loading is dropped without being stored or
        // reported.
        if (reader_->stopping_)
            break;
        if (!error.isEmpty()) {
            {
                const QWriteLocker locker(&reader_->recordsLock_);
                reader_->failed_ = true;
            }
            emit pageFailed(error);
            continue;
        }
        reader_->storePage(page, first, end, lines);
    }
}

TpmLogReader::TpmLogReader(int logType, int total, const LoaderTiming& timing)
    : logType_(logType), count_(std::max(0, total)), timing_(timing) {
    // There is one empty slot per record. The thread starts only after its signals are connected,
    // so no stored record or failure is missed.
    slots_.resize(static_cast<size_t>(count_));
    thread_ = std::make_unique<TpmLogThread>(this);
    connect(thread_.get(), &TpmLogThread::dataChanged, this, &TpmLogReader::dataChanged);
    connect(thread_.get(), &TpmLogThread::pageFailed, this, &TpmLogReader::pageFailed);
    thread_->start(QThread::InheritPriority);
}

TpmLogReader::~TpmLogReader() {
    stop();
}

void TpmLogReader::stop() {
    stopping_ = true;
    cancel_ = true;
    wakeLoader();
    thread_->wait();
}

std::optional<QString> TpmLogReader::storedRecord(int i) const {
    const QReadLocker locker(&recordsLock_);
    return i >= 0 && i < count_ ? slots_[static_cast<size_t>(i)] : std::nullopt;
}

std::optional<QString> TpmLogReader::record(int i) {
    if (i < 0 || i >= total())
        return std::nullopt;
    if (std::optional<QString> line = storedRecord(i))
        return line;
    // Record 250 lies on page 3. A page that is already queued, or was tried without filling it,
    // is not queued again, so its row keeps showing as not loaded.
    const int page = i / pageSize + 1;
    {
        const QWriteLocker locker(&queueLock_);
        if (queue_.contains(page) || attempted_.contains(page))
            return std::nullopt;
        queue_.append(page);
    }
    wakeLoader();
    return std::nullopt;
}

int TpmLogReader::total() const {
    const QReadLocker locker(&recordsLock_);
    return count_;
}

void TpmLogReader::pageFailed(const QString& error) {
    emit aboutToBeEmptied();
    {
        const QWriteLocker locker(&recordsLock_);
        count_ = 0;
    }
    emit emptied();
    dialogs::information(nullptr, error, error, QMessageBox::Ok);
}

void TpmLogReader::wakeLoader() {
    const QMutexLocker locker(&wakeMutex_);
    wake_.wakeAll();
}

bool TpmLogReader::takePage(int& page) {
    // The queue is checked while wakeMutex_ is held, and wakeLoader takes the same mutex, so a
    // wake sent between the check and the wait cannot be lost.
    QMutexLocker locker(&wakeMutex_);
    while (!stopping_) {
        {
            const QWriteLocker queueLocker(&queueLock_);
            if (!queue_.isEmpty()) {
                page = queue_.takeFirst();
                return true;
            }
        }
        // A queued page and a stop wake the loader at once; the poll is its idle pace.
        wake_.wait(&wakeMutex_, QDeadlineTimer(timing_.poll.count()));
    }
    return false;
}

bool TpmLogReader::stored(int i) const {
    // Callers hold recordsLock_.
    return slots_[static_cast<size_t>(i)].has_value();
}

bool TpmLogReader::pageNeedsNoRun(int first, int end) const {
    {
        const QReadLocker queueLocker(&queueLock_);
        if (attempted_.contains(first / pageSize + 1))
            return true;
    }
    const QReadLocker locker(&recordsLock_);
    return failed_ || first >= count_ || stored(end - 1);
}

void TpmLogReader::storePage(int page, int first, int end, const QStringList& lines) {
    // Every line but the last is a record candidate. Storing stops at an error line, or at the
    // record count, which a failed page may have dropped to 0.
    for (int k = 0; k + 1 < lines.size(); ++k) {
        // A line the tool wrote in place of a record ends the page.
        if (viewer::isErrorLine(lines.at(k)))
            break;
        {
            const QWriteLocker locker(&recordsLock_);
            if (first + k >= count_)
                break;
            slots_[static_cast<size_t>(first + k)] = lines.at(k);
        }
        emit thread_->dataChanged(first + k);
    }
    const QReadLocker locker(&recordsLock_);
    // If the page's last slot is still empty after the run, the page is marked as tried, so
    // record() never queues it again.
    if (end - 1 < count_ && !stored(end - 1)) {
        const QWriteLocker queueLocker(&queueLock_);
        attempted_.insert(page);
    }
}
