// The list's records outside the key tree: the record list dialog, and the entries written to
// and read from a CSV file.
#include "icredit.h"

#include "REditList.h"
#include "dialogs.h"
#include "record_check.h"
#include "registry_list_csv.h"

namespace {

QString csvFilter() {
    return icredit::tr("(*.csv);;(*.*)");
}

} // namespace

void icredit::actionEditList() {
    REditList::edit(mRegistryList, mAddedPaths, mRemovedPaths, this);
    updateCheckStates();
    settleTitle();
}

void icredit::exportToFile() {
    if (maybeSave() == -1)
        return;
    const QString fileName =
        dialogs::saveFileName(this, tr("Save File"), tr("registry"), csvFilter());
    if (fileName.isEmpty())
        return;
    RegistryListCsv::exportFile(
        this, fileName,
        RegistryListCsv::exportEntries(mAddedPaths, mRegistryList.mRecords, mRemovedPaths),
        currentUserHive());
}

void icredit::importFromFile() {
    if (maybeSave() == -1)
        return;
    const QString fileName = dialogs::openFileName(this, tr("Open File"), QString(), csvFilter());
    if (fileName.isEmpty())
        return;
    const std::optional<QList<RegistryListCsv::Row>> rows =
        RegistryListCsv::importFile(this, fileName);
    if (!rows)
        return;
    RecordCheck check(currentUserHive());
    QStringList missing;
    for (const RegistryListCsv::Row& row : *rows) {
        QString place = row.place;
        if (recordExists(place, row.key, row.value, check))
            mAddedPaths << RegistryListCsv::recordPath({place, row.key, row.value}, check.userHive);
        else
            missing << RegistryListCsv::missingText(row);
    }
    // The imported entries make a new list that no file holds yet; the old list's session ends
    // without a change.
    ui.lineEdit_2->clear();
    mRegistryList.close();
    applyList();
    setWindowTitle(plainTitle());
    focusChanged();
    markTitle();
    RegistryListCsv::showImportResult(this, missing);
}
