// The list's location in the card: "Export to ZURUZ" stores the open list's location there,
// "Import from ZURUZ" opens the list whose location the card holds.
#include "icredit.h"

#include "dialogs.h"
#include "host_file.h"

#include <QFileInfo>

bool icredit::savedFirst(const dialogs::MessageRequest& question) {
    switch (dialogs::message(this, question)) {
    case QMessageBox::Yes:
        // A failed save keeps its changes: what comes next must not drop them or point the
        // card at a list without them.
        return saveList();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void icredit::actionExport() {
    if (windowTitle().endsWith('*') &&
        !savedFirst({QMessageBox::Warning, tr("Warning"), tr("Do you want to save changes?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                     QMessageBox::NoButton}))
        return;
    const QString fileName = mRegistryList.mFileName;
    if (fileName.isEmpty()) {
        dialogs::warning(this, plainTitle(), tr("Select '*.rdb' file for export them to ZURUZ."));
        return;
    }
    if (dialogs::question(this, tr("Confirmation"),
                          tr("Do you relly want export file \"%1\" in ZURUZ?")
                              .arg(QString(fileName).replace('/', '\\'))) != QMessageBox::Yes)
        return;
    errors().clear();
    mRegistryList.setLocationInDevice(fileName);
    if (errors().isEmpty())
        dialogs::information(this, plainTitle(),
                             tr("File %1 was successfully exported.").arg(fileName));
    else
        dialogs::critical(this, plainTitle(), errors().join("\n"));
    errors().clear();
}

void icredit::actionImport() {
    // Pending changes are found by the lists themselves here, not by the title.
    if ((!mAddedPaths.isEmpty() || !mRemovedPaths.isEmpty()) &&
        !savedFirst({QMessageBox::Question, plainTitle(),
                     tr("There are unsaved changes. Save before import?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                     QMessageBox::NoButton}))
        return;
    closeList();
    applyList();
    updateStatusBar();
    const QString location = mRegistryList.locationInDevice();
    if (!showErrors())
        return;
    if (!QFileInfo::exists(hostFile(location)) &&
        dialogs::question(this, plainTitle(), tr("File '%1' doesn't exist. Create?").arg(location),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) !=
            QMessageBox::Yes)
        return;
    mRegistryList.load(location);
    if (!showErrors())
        return;
    applyList();
    showOpenedList(location);
    focusChanged();
}
