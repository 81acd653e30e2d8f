// The main log's table: a change of the current row is only announced, the page decides the rest.
#ifndef ICINFO_GUI_TPM_MAIN_LOG_TREE_VIEW_H
#define ICINFO_GUI_TPM_MAIN_LOG_TREE_VIEW_H

#include <QTreeView>

class TpmMainLogTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;

signals:
    void currentIndexChanged(const QModelIndex& current, const QModelIndex& previous);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

#endif
