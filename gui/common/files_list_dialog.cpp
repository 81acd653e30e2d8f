#include "files_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FilesListDialog::FilesListDialog(const QString& header, QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr(header.toUtf8().constData()), this));
    mTailLabel =
        new QLabel(tr(" and will be deleted from controlled list on next changes save."), this);
    layout->addWidget(mTailLabel);

    mTree = new QTreeWidget(this);
    mTree->setRootIsDecorated(false);
    mTree->header()->hide();
    mTree->hide();
    layout->addWidget(mTree);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(ok);
    mDetailsButton = new QPushButton(tr("Show details"), this);
    connect(mDetailsButton, &QPushButton::clicked, this, &FilesListDialog::showHideDetails);
    buttons->addWidget(mDetailsButton);
    layout->addLayout(buttons);

    adjustSize();
    setWindowTitle(tr("Files list"));
}

void FilesListDialog::showHideDetails() {
    if (!mTree->isHidden()) {
        mDetailsButton->setText(tr("Show details"));
        mTree->hide();
    } else {
        mDetailsButton->setText(tr("Hide details"));
        mTree->show();
    }
    adjustSize();
}
