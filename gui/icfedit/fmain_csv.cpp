// "Export to file" and "Import from file": the list and its pending marks as FileListCsv.
#include "FMain.h"

#include "dialogs.h"
#include "file_list_csv.h"
#include "path_tests.h"
#include "shown_path.h"

namespace {

QString toolTitle() {
    return QObject::tr("ZURUZ tool to manage IC for OS files");
}

QString csvFilter() {
    return FMain::tr("(*.csv);;(*)");
}

} // namespace

// Rebuilds local paths from the loaded records. For example, a root of "C:" and a record path
// "\\dir\a" give "C:\dir\a". Records pending removal are left out.
QStringList FMain::listedLocalPaths() const {
    const QList<VolumeInfo> volumes = FileList::volumes();
    QStringList paths;
    for (auto record = fileList.records.cbegin(); record != fileList.records.cend(); ++record) {
        const QString root = mountPointOf(volumes, record.key().first);
        QString path = record.key().second;
        while (path.startsWith('\\'))
            path.remove(0, 1);
        const QString local = root + '\\' + path;
        if (!pendingRemove.contains(local))
            paths.append(local);
    }
    return paths;
}

void FMain::exportToFile() {
    // Yes saves first and exports only when the save succeeded and left no marks. No drops the
    // marks, so the list is exported as loaded. Cancel, or closing the question, stops the export.
    if (!pendingAdd.isEmpty() || !pendingRemove.isEmpty()) {
        switch (dialogs::question(this, tr("Confirmation"),
                                  tr("There are unsaved changes. Save before export?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            if (!saveList() || hasUnsavedChanges())
                return;
            break;
        case QMessageBox::No:
            discardMarks();
            break;
        default:
            return;
        }
    }
    const QString name = dialogs::saveFileName(this, tr("Save File"), tr("files.csv"), csvFilter());
    if (name.isEmpty())
        return;
    QStringList missing;
    // The listed paths already lack pending removals. exportPaths also removes them from the
    // additions.
    const QStringList paths =
        FileListCsv::exportPaths(pendingAdd, pendingRemove, listedLocalPaths());
    // Missing files do not fail the write: they are left out and listed afterwards. Only opening,
    // writing or replacing the file can fail.
    switch (FileListCsv::write(name, paths, &missing)) {
    case FileListCsv::WriteResult::CannotOpen:
        dialogs::critical(this, toolTitle(), QObject::tr("Error: can't write to file."));
        return;
    case FileListCsv::WriteResult::CannotReplace:
        dialogs::critical(this, toolTitle(),
                          QObject::tr("Error: unable to overwrite '%1'.").arg(name));
        return;
    case FileListCsv::WriteResult::Written:
        break;
    }
    if (missing.isEmpty())
        dialogs::information(this, toolTitle(), QObject::tr("Operation completed successfully."));
    else
        showMissing(missing, false);
}

void FMain::importFromFile() {
    // A false answer from askToSave means the user cancelled, or a wanted save did not happen.
    if (!askToSave(tr("Confirmation"), tr("There are unsaved changes. Save before import?")))
        return;
    const QString name = dialogs::openFileName(this, tr("Open File"), QString(), csvFilter());
    if (name.isEmpty())
        return;
    QStringList paths;
    switch (FileListCsv::read(name, &paths)) {
    case FileListCsv::ReadResult::CannotOpen:
        dialogs::critical(this, toolTitle(), QObject::tr("Error: can't open file."));
        return;
    case FileListCsv::ReadResult::InvalidFormat:
        dialogs::critical(this, toolTitle(), QObject::tr("Error: invalid file format."));
        return;
    case FileListCsv::ReadResult::Read:
        break;
    }
    // An import starts over: pending marks, loaded records, errors and the list file name go.
    // Every imported regular file then becomes a pending addition.
    ui.lineEdit->clear();
    clearPending();
    fileList.records.clear();
    fileList.errors.clear();
    listFile.clear();
    QStringList missing;
    for (const QString& path : paths) {
        // Only files can be under control; a directory named in the file is reported as missing.
        if (isRegularFile(path))
            pendingAdd.append(path);
        else
            missing.append(shownPath(path));
    }
    // The title gets its '*' even when no path was added.
    if (!windowTitle().endsWith('*'))
        setWindowTitle(windowTitle() + '*');
    relistCurrent();
    if (missing.isEmpty())
        dialogs::information(this, toolTitle(), QObject::tr("Operation completed successfully."));
    else
        showMissing(missing, true);
}
