// Printing a range of a log's loaded records as a table document.
#include "LogTableHtml.h"
#include "TpmLogPrintDialog.h"
#include "TpmLogReader.h"
#include "TpmLogTreeModel.h"
#include "console_tool.h"
#include "device_loaders.h"
#include "dialogs.h"

#include <QCheckBox>
#include <QReadLocker>
#include <QSpinBox>

namespace {

// The document's title: the main log's for MainLog, the integrity control log's for any other log
// type.
QString title(int logType) {
    return logType == MainLog ? TpmLogReader::tr("Main device log")
                              : TpmLogReader::tr("Integrity control device log");
}

} // namespace

// Takes the record count, asks whether to go on when any record is not yet stored, lets the user
// choose a range, then builds one table row per stored record in that range and prints the
// finished table.
void TpmLogReader::print(QPrinter* printer, std::chrono::milliseconds progressDelay) {
    int count = 0;
    bool allLoaded = true;
    {
        // The count and the stored flags are read together under the read lock; the check stops at
        // the first record that is not stored.
        const QReadLocker locker(&recordsLock_);
        count = count_;
        for (int i = 0; i < count && allLoaded; ++i)
            allLoaded = stored(i);
    }
    // The box defaults to No, so only an explicit Yes goes on, printing just the records that are
    // stored.
    if (!allLoaded &&
        dialogs::message(nullptr, {QMessageBox::NoIcon, tr("ZURUZ service information"),
                                   tr("Not all records loaded."),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                   tr("Do you want to continue with print?")}) != QMessageBox::Yes)
        return;

    TpmLogPrintDialog dialog;
    // Both spin boxes span record indices 0 to count-1: with 3 records, the range is 0..2.
    dialog.from()->setRange(0, count - 1);
    dialog.to()->setRange(0, count - 1);
    dialog.printAll()->setChecked(true);
    dialog.setModal(true);
    dialog.exec();
    if (!dialog.accepted())
        return;
    const int first = dialog.from()->value();
    const int last = dialog.to()->value();

    LogTableHtml document(title(logType_), TpmLogTreeModel::headerLabels(logType_));
    // The bar runs from 0 to last-first and shows only after progressDelay: printing records
    // 10..14 moves it from 0 to 4.
    dialogs::Progress progress(nullptr, {QString(), QStringLiteral("Preparing to print..."),
                                         QStringLiteral("Abort print"), last - first,
                                         static_cast<int>(progressDelay.count())});
    for (int j = first; j <= last; ++j) {
        progress.setValue(j - first);
        // A record that is not stored adds no row, so the table can be shorter than the chosen
        // range.
        const std::optional<QString> line = storedRecord(j);
        if (line)
            document.addRow(viewer::splitCsvLine(*line));
        // Cancel ends the run without printing anything.
        if (progress.wasCanceled())
            return;
    }
    printDocument(document.finished(), printer);
}
