/*
 * Builds a modal box from a FilesListRequest: the caller's header, an optional fixed tail
 * sentence, a hidden one-column list of the entries, and Ok and details buttons. The details
 * button shows or hides the list, swaps its own label, and refits the dialog each time. Object
 * names give the tail, the list and the details button a name to look them up by.
 */
#include "files_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FilesListDialog::FilesListDialog(const dialogs::FilesListRequest& request, QWidget* parent)
    : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(request.header, this));
    if (request.leaveAtSave) {
        auto* tail =
            new QLabel(tr(" and will be deleted from controlled list on next changes save."), this);
        tail->setObjectName(QStringLiteral("tail"));
        layout->addWidget(tail);
    }

    mTree = new QTreeWidget(this);
    mTree->setObjectName(QStringLiteral("entries"));
    mTree->setRootIsDecorated(false);
    mTree->header()->hide();
    // The box first shows only the header and the buttons; adjustSize below sizes it for that.
    mTree->hide();
    for (const QString& entry : request.entries)
        new QTreeWidgetItem(mTree, QStringList(entry));
    layout->addWidget(mTree);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(ok);
    mDetailsButton = new QPushButton(tr("Show details"), this);
    mDetailsButton->setObjectName(QStringLiteral("details"));
    connect(mDetailsButton, &QPushButton::clicked, this, &FilesListDialog::showHideDetails);
    buttons->addWidget(mDetailsButton);
    layout->addLayout(buttons);

    adjustSize();
    setWindowTitle(tr("Files list"));
}

void FilesListDialog::showHideDetails() {
    // isHidden reflects the explicit hide(), while isVisible would be false whenever the dialog
    // itself is not yet shown.
    if (!mTree->isHidden()) {
        mDetailsButton->setText(tr("Show details"));
        mTree->hide();
    } else {
        mDetailsButton->setText(tr("Hide details"));
        mTree->show();
    }
    // Refitting shrinks the box again when the list hides and grows it when the list shows.
    adjustSize();
}
