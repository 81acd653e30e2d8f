// The commands on the list file as a whole: new, open, save, save as and clear, and the question
// that guards the pending changes before any of them is dropped.
#include "icredit.h"

#include "bulk_progress.h"
#include "dialogs.h"
#include "host_file.h"
#include "list_file_copy.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString listFilter() {
    return icredit::tr("(*.rdb);;(*.*)");
}

QString shownName(QString fileName) {
    return fileName.replace('/', '\\');
}

} // namespace

// Pending changes are judged only by the '*' at the end of the title. Answering No drops both
// pending lists and clears the star before the marks are applied again.
int icredit::maybeSave() {
    if (!windowTitle().endsWith('*'))
        return 0;
    switch (dialogs::warning(this, plainTitle(), tr("Do you want to save changes?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // A save that failed or was cancelled leaves the changes pending: the caller must not go
        // on and drop them.
        return saveList() ? 0 : -1;
    case QMessageBox::No:
        mAddedPaths.clear();
        mRemovedPaths.clear();
        unmarkTitle();
        applyList();
        return 0;
    default:
        return -1;
    }
}

// Clearing the file name field matters, because saveList takes its file name from it and an empty
// field sends Save to Save as. The errors are cleared after close, so any failures close reports
// are dropped.
void icredit::closeList() {
    ui.lineEdit_2->clear();
    setWindowTitle(plainTitle());
    mAddedPaths.clear();
    mRemovedPaths.clear();
    mRegistryList.close();
    errors().clear();
    mRegistryList.mFileName.clear();
}

void icredit::on_actionNew_triggered() {
    QCoreApplication::processEvents();
    if (maybeSave() == -1)
        return;
    closeList();
    applyList();
    updateStatusBar();
    QCoreApplication::processEvents();
}

void icredit::showOpenedList(const QString& fileName) {
    ui.lineEdit_2->setText(shownName(fileName));
    setWindowTitle(plainTitle());
    checkData();
}

// The file name field is cleared before the outcome is known and filled again only on success.
// After a failed open, Save therefore asks for a new name.
void icredit::openList(const QString& fileName) {
    mRegistryList.load(fileName);
    applyList();
    ui.lineEdit_2->clear();
    if (errors().isEmpty())
        showOpenedList(fileName);
    else
        showErrors();
}

void icredit::actionOpen() {
    if (maybeSave() == -1)
        return;
    const QString fileName = dialogs::openFileName(this, tr("Open File"), QString(), listFilter());
    if (!fileName.isEmpty())
        openList(fileName);
}

void icredit::openFile(const QString& fileName) {
    // The existence check goes through hostFile, but the name itself is passed on unchanged.
    if (fileName.isEmpty() || !QFileInfo::exists(hostFile(fileName)))
        return;
    openList(fileName);
}

void icredit::actionSave() {
    saveList();
}

void icredit::actionSaveAs() {
    saveListAs();
}

// Removals are sent before additions, from a copy of mRemovedPaths. Any entry in errors() after
// the removals stops the save before additions are sent. The values pane's sorting is off while
// each batch goes out.
bool icredit::sendPendingChanges() {
    ui.treeWidget_2->setSortingEnabled(false);
    if (!mRemovedPaths.isEmpty()) {
        QStringList removals = mRemovedPaths;
        mRegistryList.removeKeys(removals, this);
    }
    ui.treeWidget_2->setSortingEnabled(true);
    if (!errors().isEmpty())
        return false;
    ui.treeWidget_2->setSortingEnabled(false);
    if (!mAddedPaths.isEmpty())
        mRegistryList.addKeys(mAddedPaths, this);
    ui.treeWidget_2->setSortingEnabled(true);
    return errors().isEmpty();
}

void icredit::abandonSave(const QString& fileName) {
    // The refusals are kept across abandon and load, which may add their own failures, so one box
    // shows them all.
    QStringList reasons = errors();
    mRegistryList.abandon();
    mRegistryList.load(fileName);
    reasons += errors();
    errors() = reasons;
    showErrors();
    applyList();
    updateStatusBar();
}

// With a session already open nothing is read. Otherwise the list is read from fileName, and the
// result is false exactly when that read left errors, which showErrors displays.
bool icredit::sessionReady(const QString& fileName) {
    if (mRegistryList.isOpen())
        return true;
    mRegistryList.load(fileName);
    applyList();
    return showErrors();
}

bool icredit::writePendingChanges(const QString& fileName) {
    if (!sendPendingChanges()) {
        abandonSave(fileName);
        return false;
    }
    // When finish fails its errors are shown and both pending lists stay as they were for another
    // save.
    if (!mRegistryList.finish()) {
        showErrors();
        updateStatusBar();
        return false;
    }
    mAddedPaths.clear();
    mRemovedPaths.clear();
    return true;
}

bool icredit::saveList() {
    if (ui.lineEdit_2->text().isEmpty())
        return saveListAs();
    const QString fileName = ui.lineEdit_2->text();
    // The name comes from the field rather than mFileName, and mFileName is set to it before the
    // session is checked.
    mRegistryList.mFileName = fileName;
    if (!sessionReady(fileName) || !writePendingChanges(fileName))
        return false;
    ui.treeWidget_2->setSortingEnabled(false);
    // After a confirmed write the list is read again, so the marks and the status line show the
    // records as saved; only then does the title lose its star.
    mRegistryList.load(fileName);
    ui.treeWidget_2->setSortingEnabled(true);
    if (!showErrors())
        return false;
    ui.treeWidget_2->setSortingEnabled(false);
    unmarkTitle();
    focusChanged();
    ui.treeWidget_2->setSortingEnabled(true);
    // The status line behind the box tells the saved list already.
    updateStatusBar();
    dialogs::information(this, plainTitle(), tr("Operation completed successfully."));
    applyList();
    return true;
}

// Save as copies the current list file to the chosen name. It then starts a session on the copy
// and writes the pending changes into it, so the chosen file holds the old records plus the
// changes.
bool icredit::saveListAs() {
    const QString chosen =
        dialogs::saveFileName(this, tr("Save File"), tr("registry"), listFilter());
    if (chosen.isEmpty()) {
        focusChanged();
        return false;
    }
    switch (copyListFile(mRegistryList.mFileName, chosen)) {
    case ListFileCopy::CannotOverwrite:
        dialogs::critical(this, plainTitle(), tr("Error: unable to overwrite '%1'.").arg(chosen));
        return false;
    case ListFileCopy::CannotCopy:
        dialogs::critical(
            this, plainTitle(),
            tr("Error: unable to copy '%1' to '%2'.").arg(mRegistryList.mFileName, chosen));
        return false;
    case ListFileCopy::Done:
        break;
    }
    // The displayed name and mFileName use backslashes, while the session starts on the name
    // exactly as it was chosen.
    const QString fileName = shownName(chosen);
    mRegistryList.close();
    // Any result other than 0 counts as failure; the list stays closed then and the pending
    // changes are kept.
    if (mRegistryList.startSession(chosen) != 0) {
        showErrors();
        return false;
    }
    ui.lineEdit_2->setText(fileName);
    mRegistryList.mFileName = fileName;
    if (!writePendingChanges(fileName))
        return false;
    mRegistryList.load(fileName);
    updateMarks();
    applyList();
    QCoreApplication::processEvents();
    ui.lineEdit_2->setText(fileName);
    setWindowTitle(plainTitle());
    focusChanged();
    return showErrors();
}

void icredit::actionClearList() {
    if (dialogs::question(this, plainTitle(), tr("Do you want to remove all records?")) !=
        QMessageBox::Yes)
        return;
    mAddedPaths.clear();
    mRemovedPaths.clear();
    const QString fileName = mRegistryList.mFileName;
    if (!fileName.isEmpty() && !sessionReady(fileName))
        return;
    // Each record is removed by its number and path, taken from a copy of the record map, since
    // the loop changes the list.
    const QMultiMap<QString, long> records = mRegistryList.mRecords;
    {
        BulkProgress progress(this, records.size());
        // icregs renumbers no record while its session runs, so every number stays valid.
        for (auto record = records.cbegin(); record != records.cend(); ++record) {
            mRegistryList.removeRecord(record.value(), record.key());
            progress.step();
        }
    }
    mRemovedPaths.clear();
    // The list is written as the session ends and read again, so that a record whose removal
    // was refused, or a list that icregs could not write, shows as still listed. With no list
    // open nothing is restarted.
    mRegistryList.finish();
    // The failures of finish are kept across close and load, so they are shown together with any
    // read errors.
    QStringList refusals = errors();
    mRegistryList.close();
    if (!fileName.isEmpty())
        mRegistryList.load(fileName);
    refusals += errors();
    errors() = refusals;
    applyList();
    updateCheckStates();
    updateMarks();
    QCoreApplication::processEvents();
    unmarkTitle();
    showErrors();
}
