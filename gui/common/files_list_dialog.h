// Tells the administrator which entries of a list are missing from the system and will leave
// the list at the next save; the entries themselves open behind a details button.
#ifndef FILES_LIST_DIALOG_H
#define FILES_LIST_DIALOG_H

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class FilesListDialog : public QDialog {
    Q_OBJECT
public:
    // header: what is missing, e.g. tr("Next files was deleted from FS or are on unmounted
    // volumes"); it is translated here in this dialog's context.
    FilesListDialog(const QString& header, QWidget* parent = nullptr);

    // The caller may hide the tail and fills the tree, one top-level item per entry.
    QLabel* mTailLabel;
    QTreeWidget* mTree;
    QPushButton* mDetailsButton;

public slots:
    void showHideDetails();
};

#endif
