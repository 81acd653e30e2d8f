// The record list dialog: every record of the open registry list and every entry marked for
// addition, one row each, with a filter over the key and value names and deletion into the main
// window's pending lists. Nothing reaches icregs or the list file from here.
#ifndef ICREDIT_REDITLIST_H
#define ICREDIT_REDITLIST_H

#include "ui_REditList.h"

#include <QDialog>
#include <QStringList>
#include <QTreeWidgetItem>

class RegistryList;

// A row of the dialog. "Record number" orders greater numbers first, the other columns by their
// lower-cased text.
class RETreeWidgetItem : public QTreeWidgetItem {
public:
    RETreeWidgetItem(const QStringList& texts, long number);
    bool operator<(const QTreeWidgetItem& other) const override;
    void setData(int column, int role, const QVariant& value) override;

    // The texts of the columns "Record number", "Registry key" and "Parameter name" of a record
    // path; number -1 stands for an entry not yet saved.
    static QStringList rowTexts(long number, const QString& path);

    long number;

private:
    // What a row is sorted by in one column: its text read as a number, or lower-cased.
    struct SortKey {
        int column = -1;
        long number = 0;
        QString text;
    };
    static SortKey sortKeyOf(const QTreeWidgetItem& item, int column);
    // A sort asks each row many times, so the key of the last sorted column is kept until the
    // row's data changes.
    const SortKey& sortKey(int column) const;
    mutable SortKey mSortKey;
};

class REditList : public QDialog {
    Q_OBJECT

public:
    // The rows come from the list's records (but those in removedPaths) and from addedPaths;
    // deleting a row changes only the two pending lists.
    REditList(const RegistryList& list, QStringList& addedPaths, QStringList& removedPaths,
              QWidget* parent);

    // Runs the dialog modally over parent, where the administrator last left it.
    static void edit(const RegistryList& list, QStringList& addedPaths, QStringList& removedPaths,
                     QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

    Ui_REditList ui;

public slots:
    void checkBoxStateChanged(int state);
    void accept() override;
    virtual void removeItem();

private slots:
    void itemSelectionChanged();
    void on_lineEdit_textChanged(const QString& text);
    void on_pushButton_clicked();
    void on_closeButton_clicked();
    void on_deleteButton_clicked();

private:
    QTreeWidgetItem* row(const QString& serial, long number, const QString& path,
                         const QBrush& background) const;
    QString serialOf(long number) const;

    const RegistryList& mList;
    QStringList& mAddedPaths;
    QStringList& mRemovedPaths;
};

#endif
