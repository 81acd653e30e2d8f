// Tells the administrator which entries of a list are missing from the system and will leave
// the list at the next save; the entries themselves open behind a details button. Programs show
// it through dialogs::filesList.
#ifndef FILES_LIST_DIALOG_H
#define FILES_LIST_DIALOG_H

#include "dialogs.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

class FilesListDialog : public QDialog {
    Q_OBJECT
public:
    // The header is shown as the caller translated it. The parts are named "tail", "entries"
    // and "details" for a test to find.
    explicit FilesListDialog(const dialogs::FilesListRequest& request, QWidget* parent = nullptr);

public slots:
    void showHideDetails();

private:
    QTreeWidget* mTree;
    QPushButton* mDetailsButton;
};

#endif
