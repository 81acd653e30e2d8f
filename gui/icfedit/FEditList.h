// The list-editing dialog: every record of the open list and every pending addition, one row
// each, with a path filter and deletion into the main window's pending lists.
#ifndef ICFEDIT_FEDITLIST_H
#define ICFEDIT_FEDITLIST_H

#include "file_list.h"
#include "ui_FEditList.h"

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <QTreeWidgetItem>

class FMain;

// A row of the dialog: "File number" orders greater numbers first, the other columns by text.
class TreeWidgetItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

class FEditList : public QDialog {
    Q_OBJECT

public:
    enum RowKind { RecordRow = 0, UnmountedRow = 1, PendingRow = 2 };

    FEditList(const FileList& fileList, const QStringList& pendingAdd,
              const QMap<QString, quint32>& missingRecords, FMain* owner, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

    Ui_FEditList ui;

public slots:
    virtual void removeItem();
    void itemSelectionChanged();
    void checkBoxStateChanged(int state);
    void on_bClear_clicked();
    void on_eFilter_textChanged(const QString& text);
    void on_okButton_clicked();
    void on_deleteButton_clicked();

private:
    void addRow(RowKind kind, const QStringList& cells, const QColor& background);

    FMain* owner;
};

// The name of a file system by its FsKind.
QString fsKindName(int kind);

#endif
