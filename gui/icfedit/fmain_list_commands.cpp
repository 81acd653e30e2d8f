// The commands on the list file as a whole: new, open, reload, the check against the file system,
// save, save as, and the exchange of the list's location with the card.
#include "FMain.h"

#include "dialogs.h"
#include "list_file_copy.h"
#include "path_tests.h"
#include "wow64_guard.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace {

QString toolTitle() {
    return QObject::tr("ZURUZ tool to manage IC for OS files");
}

// The filter of the open and save dialogs: .fdb lists first, then any file.
QString listFilter() {
    return FMain::tr("(*.fdb);;(*)");
}

// The list as read and what is pending for it, as a save found them.
class Unwritten {
public:
    // Copies each pending list and the list's records and charsets when the object is built, so
    // the sends and removals of a save leave this snapshot untouched.
    explicit Unwritten(const FMain& window)
        : pendingAdd_(window.pendingAdd), pendingRemove_(window.pendingRemove),
          missingRecords_(window.missingRecords), removedRecords_(window.removedRecords),
          records_(window.fileList.records), charsets_(window.fileList.charsets) {}

    // Puts every snapshot back and empties the list's errors, so a failed save leaves the window
    // as it was before the save began.
    void restore(FMain& window) const {
        window.pendingAdd = pendingAdd_;
        window.pendingRemove = pendingRemove_;
        window.missingRecords = missingRecords_;
        window.removedRecords = removedRecords_;
        window.fileList.records = records_;
        window.fileList.charsets = charsets_;
        window.fileList.errors.clear();
    }

private:
    const QStringList pendingAdd_;
    const QStringList pendingRemove_;
    const QMap<QString, quint32> missingRecords_;
    const QMap<QString, RecordKey> removedRecords_;
    const QMultiMap<RecordKey, RecordInfo> records_;
    const QMap<QString, QString> charsets_;
};

} // namespace

// sentUnsaved counts changes already sent to the list child that no finish has written yet.
bool FMain::hasUnsavedChanges() const {
    return !pendingAdd.isEmpty() || !pendingRemove.isEmpty() || !missingRecords.isEmpty() ||
           sentUnsaved;
}

// Returns true when the caller may go on. That is the case when nothing was unsaved, when Yes
// saved and left nothing pending, or when No dropped the marks. Cancel, or closing the box,
// returns false.
bool FMain::askToSave(const QString& title, const QString& text) {
    if (!hasUnsavedChanges())
        return true;
    switch (dialogs::question(this, title, text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return saveList() && !hasUnsavedChanges();
    case QMessageBox::No:
        discardMarks();
        return true;
    default:
        return false;
    }
}

// Forgets the add and remove marks and any sent changes, then refills the file pane so its rows
// lose their marks.
void FMain::discardMarks() {
    markCounter = 0;
    pendingAdd.clear();
    pendingRemove.clear();
    dropSentChanges();
    relistCurrent();
    updateStatusBar();
}

// The list child is told to abandon only when a change was sent to it. The flag is cleared
// afterwards, so a second call does nothing.
void FMain::dropSentChanges() {
    if (!sentUnsaved)
        return;
    fileList.abandon();
    sentUnsaved = false;
}

// Refills the file pane for the current tree row by calling currentItemChanged with no previous
// row.
void FMain::relistCurrent() {
    currentItemChanged(ui.twTree->currentItem(), nullptr);
}

void FMain::clearPending() {
    pendingAdd.clear();
    pendingRemove.clear();
    missingRecords.clear();
}

// Rewrites listFile itself to backslashes, not only the text shown in the line edit.
void FMain::showListState() {
    refreshCharsetColumn();
    setWindowTitle(tr("ZURUZ IC management tool for OS files "));
    listFile.replace('/', '\\');
    ui.lineEdit->setText(listFile);
}

void FMain::reopen() {
    reload();
}

// Asks for a list file when none is set, and returns false if none is chosen. Marks are cleared
// and the pane is relisted before the load, so no old mark outlives the old list.
bool FMain::reload() {
    if (listFile.isEmpty()) {
        const QString name = dialogs::openFileName(this, QString(), QString(), listFilter());
        if (name.isEmpty())
            return false;
        listFile = name;
    }
    markCounter = 0;
    ui.lineEdit->setText(listFile);
    clearPending();
    fileList.errors.clear();
    relistCurrent();
    loadList();
    // The freshly loaded list has nothing sent and unwritten.
    sentUnsaved = false;
    // A load with errors leaves no list open in the window: the name, marks and records are all
    // cleared and false is returned.
    if (!fileList.errors.isEmpty()) {
        dialogs::critical(this, tr("ZURUZ IC management tool for OS files"),
                          fileList.errors.join("\n"));
        markCounter = 0;
        listFile.clear();
        ui.lineEdit->clear();
        clearPending();
        fileList.records.clear();
        fileList.errors.clear();
        return false;
    }
    showListState();
    relistCurrent();
    // Runs once the pane shows the list, and may add to the remove marks every record whose file
    // is gone.
    checkFiles();
    return true;
}

// Loads the list file, the progress bar showing how far the load has come.
void FMain::loadList() {
    fileList.load(listFile);
    ui.progbar->hide();
}

// Turns each record into a local path and tests all the paths in one batch. Each record whose path
// does not exist is marked for removal, and its record number is kept in missingRecords for the
// save.
void FMain::checkFiles() {
    Wow64FsRedirectionGuard guard;
    const QList<VolumeInfo> volumes = FileList::volumes();
    QStringList paths;
    paths.reserve(fileList.records.size());
    for (auto record = fileList.records.cbegin(); record != fileList.records.cend(); ++record) {
        // An empty root means the record's volume is not among the mounted ones; N/A: is then put
        // before its path.
        QString root = mountPointOf(volumes, record.key().first);
        if (root.isEmpty())
            root = "N/A:";
        paths.append(root + record.key().second);
    }
    // The second loop walks the records in the same order as the first, so index picks out each
    // record's own path and answer.
    const QVector<bool> exists = existWithoutRedirection(paths);
    QStringList missing;
    int index = 0;
    for (auto record = fileList.records.cbegin(); record != fileList.records.cend();
         ++record, ++index) {
        if (exists[index])
            continue;
        const QString& path = paths[index];
        missing.append(path);
        pendingRemove.append(path);
        missingRecords.insert(path, record.value().number);
    }
    if (!missing.isEmpty())
        showMissing(missing, true);
}

void FMain::showMissing(const QStringList& paths, bool withTail) {
    dialogs::filesList(
        this, {tr("Next files was deleted from FS or are on unmounted volumes"), paths, withTail});
}

// Save goes on only when the save succeeded and left nothing pending. Discard drops the sent
// changes; the marks are cleared below with the rest.
void FMain::newFile() {
    if (hasUnsavedChanges()) {
        switch (dialogs::message(
            this, {QMessageBox::NoIcon, toolTitle(), tr("The files list has been modified."),
                   QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                   QMessageBox::Save, tr("Do you want to save your changes?")})) {
        case QMessageBox::Save:
            if (!saveList() || hasUnsavedChanges())
                return;
            break;
        case QMessageBox::Discard:
            dropSentChanges();
            break;
        default:
            return;
        }
    }
    ui.lineEdit->clear();
    listFile.clear();
    fileList.clear();
    clearPending();
    relistCurrent();
}

// Nothing changes unless the unsaved changes are dealt with and a file is chosen.
void FMain::open() {
    if (!askToSave(toolTitle(), tr("There are unsaved changes. Save before open?")))
        return;
    const QString name = dialogs::openFileName(this, QString(), QString(), listFilter());
    if (name.isEmpty())
        return;
    listFile = name;
    reload();
    updateStatusBar();
}

void FMain::save() {
    saveList();
}

// A FileList constructed here reports whether volumes with duplicated serial numbers exist; if
// they do, nothing is sent.
bool FMain::saveList() {
    {
        FileList probe;
        if (probe.duplicatedSerials) {
            dialogs::critical(nullptr, toolTitle(),
                              QObject::tr("Error: volumes with duplicated SN detected"));
            return false;
        }
    }
    // With no list file, Save As picks a name and then ends in saveList itself.
    if (listFile.isEmpty()) {
        const bool saved = saveAsList();
        updateStatusBar();
        return saved;
    }
    // The bar's range is the sum of the pending additions and removals.
    dialogs::Progress progress(
        this, {toolTitle(), QString(), QString(), int(pendingAdd.size() + pendingRemove.size())});
    // The list child writes the list only as it ends: until it ended well, all stays pending.
    const Unwritten unwritten(*this);
    // After a write that failed the child is gone: a new one reads the list as it is now, whose
    // record numbers the removals name.
    if (!fileList.isOpen()) {
        fileList.load(listFile);
        if (!fileList.errors.isEmpty()) {
            progress.close();
            dialogs::critical(this, toolTitle(), fileList.errors.join("\n"));
            unwritten.restore(*this);
            return false;
        }
    }
    // Set when some change reported errors and the administrator chose Ignore. The save then goes
    // on and the list is still written.
    bool failed = false;
    // On Abort nothing is written. Changes already sent stay sent and flagged, and the unsent ones
    // stay pending.
    if (!sendAdditions(progress, &failed) || !sendRemovals(&failed)) {
        progress.close();
        relistCurrent();
        updateStatusBar();
        return false;
    }
    progress.close();
    if (!fileList.finish()) {
        // Nothing was written: the list as read and the marks stay, so that it can be saved
        // again or elsewhere.
        dialogs::critical(this, toolTitle(), fileList.errors.join("\n"));
        unwritten.restore(*this);
        // The sent changes were lost with the child, so nothing is flagged as sent any more.
        sentUnsaved = false;
        dialogs::warning(this, toolTitle(), QObject::tr("Operation has ended with errors."));
        relistCurrent();
        updateStatusBar();
        return false;
    }
    // Once written, the marks are no longer pending, and reload reads the list back and checks the
    // files again.
    clearPending();
    removedRecords.clear();
    const bool reloaded = reload();
    // Success is reported only when no change failed, the reload worked and it left no errors.
    if (!failed && reloaded && fileList.errors.isEmpty())
        dialogs::information(this, toolTitle(), QObject::tr("Operation completed successfully"));
    else
        dialogs::warning(this, toolTitle(), QObject::tr("Operation has ended with errors."));
    markCounter = 0;
    updateStatusBar();
    return !failed && reloaded;
}

// Shows the errors of one change; false when the administrator aborts the save.
bool FMain::reportChangeFailure(bool* failed) {
    // Empty errors mean the last change went through. The errors are cleared after the box, so the
    // next change is judged on its own. Once failed is set, it stays set for the rest of the save.
    if (fileList.errors.isEmpty())
        return true;
    *failed = true;
    const auto answer = dialogs::critical(this, toolTitle(), fileList.errors.join("\n"),
                                          QMessageBox::Ignore | QMessageBox::Abort);
    fileList.errors.clear();
    return answer != QMessageBox::Abort;
}

bool FMain::sendAdditions(dialogs::Progress& progress, bool* failed) {
    // Iterates over a copy, since pendingAdd loses entries inside the loop. With Ignore, a failed
    // path stays in pendingAdd.
    const QStringList additions = pendingAdd;
    for (const QString& path : additions) {
        fileList.addFile(path, listFile);
        const bool added = fileList.errors.isEmpty();
        if (!reportChangeFailure(failed))
            return false;
        // Sent: an aborted save leaves only what was not sent pending.
        if (added) {
            pendingAdd.removeAll(path);
            sentUnsaved = true;
        }
        progress.step();
    }
    return true;
}

// Groups the pending removals by record number, so each record is removed once, in ascending
// number order, even when several paths name it. For example, two paths that both name record 7
// give a single removeRecord(7), and on success both paths leave every pending map.
bool FMain::sendRemovals(bool* failed) {
    QMap<quint32, QStringList> pathsOfNumber;
    for (const QString& path : pendingRemove) {
        // A missing file's number was kept by checkFiles. A file marked by hand is looked up by
        // its record key, which also covers the unmounted-volume record under that key.
        if (missingRecords.contains(path)) {
            pathsOfNumber[missingRecords.value(path)].append(path);
        } else if (removedRecords.contains(path)) {
            const RecordKey key = removedRecords.value(path);
            for (quint32 number : fileList.recordNumbers(key.first, key.second))
                pathsOfNumber[number].append(path);
            if (fileList.unmountedRecords.contains(key))
                pathsOfNumber[fileList.unmountedRecords.value(key).number].append(path);
        } else {
            qDebug() << QString("INTERNAL ERROR: %1 not found in mapping").arg(path);
        }
    }
    for (auto removal = pathsOfNumber.cbegin(); removal != pathsOfNumber.cend(); ++removal) {
        fileList.removeRecord(removal.key(), listFile);
        const bool removed = fileList.errors.isEmpty();
        if (!reportChangeFailure(failed))
            return false;
        // A failed removal that was ignored keeps its paths pending.
        if (!removed)
            continue;
        sentUnsaved = true;
        for (const QString& path : removal.value()) {
            pendingRemove.removeAll(path);
            missingRecords.remove(path);
            removedRecords.remove(path);
        }
    }
    return true;
}

void FMain::saveAs() {
    saveAsList();
}

// Both names are turned to forward slashes before the copy.
bool FMain::saveAsList() {
    QString name = dialogs::saveFileName(this, tr("Save File"), tr("files.fdb"), listFilter());
    if (name.isEmpty())
        return false;
    name.replace('\\', '/');
    listFile.replace('\\', '/');
    // Changes an aborted save sent belong to the list as it stands: they are written before the
    // list is copied, so that the copy holds them too.
    if (sentUnsaved) {
        sentUnsaved = false;
        // If that write fails, the target is left alone and false is returned, with sentUnsaved
        // already cleared.
        if (!fileList.finish()) {
            dialogs::critical(this, toolTitle(), fileList.errors.join("\n"));
            fileList.errors.clear();
            return false;
        }
    }
    if (!replaceTarget(name))
        return false;
    // The old child is closed so the load reads the copy, and saveList then sends the pending
    // marks to it.
    fileList.close();
    fileList.errors.clear();
    listFile = name;
    loadList();
    return saveList();
}

// Makes `name` a copy of the open list, or no file for a new list.
bool FMain::replaceTarget(const QString& name) {
    // Each copy result is handled here; only Done lets the caller go on.
    switch (copyListFile(listFile, name)) {
    case ListFileCopy::CannotOverwrite:
        dialogs::critical(this, toolTitle(),
                          QObject::tr("Error: unable to overwrite '%1'.").arg(name));
        return false;
    case ListFileCopy::CannotCopy:
        dialogs::critical(this, toolTitle(),
                          QObject::tr("Error: unable to copy '%1' to '%2'.").arg(listFile, name));
        return false;
    case ListFileCopy::Done:
        break;
    }
    return true;
}

// Loads the list whose location the card holds. Unsaved changes are dealt with first, and the
// window starts a new list before it asks for the location.
void FMain::importFile() {
    if (!askToSave(tr("Confirmation"), tr("There are unsaved changes. Save before import?")))
        return;
    markCounter = 0;
    clearPending();
    newFile();
    const QString path = fileList.locationInDevice();
    if (!fileList.errors.isEmpty()) {
        dialogs::critical(this, tr("ZURUZ IC management tool for OS files"),
                          fileList.errors.join("\n"));
        fileList.errors.clear();
        return;
    }
    // When the file is missing, the import goes on only with Yes; No and Cancel both return.
    if (!pathExists(path) && dialogs::question(this, tr("Confirmation"),
                                               tr("File '%1' doesn't exist. Create?").arg(path),
                                               QMessageBox::Yes | QMessageBox::No |
                                                   QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    listFile = path;
    if (!reload())
        return;
    showListState();
    relistCurrent();
}

// Gives the card the open list's path, in backslash form, as its location. This needs a list name
// and a confirmation; errors from the exchange are shown and then cleared.
void FMain::exportFile() {
    if (!askToSave(toolTitle(), tr("There are unsaved changes. Save?")))
        return;
    if (listFile.isEmpty()) {
        dialogs::warning(this, tr("ZURUZ IC management tool for OS files"),
                         tr("Select '*.fdb' file for export them to ZURUZ."));
        return;
    }
    listFile.replace('/', '\\');
    if (dialogs::question(this, toolTitle(),
                          tr("Do you relly want export file \"%1\" in ZURUZ?").arg(listFile)) !=
        QMessageBox::Yes)
        return;
    fileList.setLocationInDevice(listFile);
    if (!fileList.errors.isEmpty())
        dialogs::critical(this, tr("ZURUZ IC management tool for OS files"),
                          fileList.errors.join("\n"));
    else
        dialogs::information(this, tr("ZURUZ IC management tool for OS files"),
                             tr("File %1 was successfully exported").arg(listFile));
    fileList.errors.clear();
}
