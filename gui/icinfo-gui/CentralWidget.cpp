#include "CentralWidget.h"

#include "TpmWidget.h"
#include "console_tool.h"
#include "device_loaders.h"
#include "page_query.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString splitterKey = QStringLiteral("_splitterSizes");
// The read of a node that reads nothing from the card.
const std::atomic<bool> notCancelled{false};

QGroupBox* framed(const QString& title, QWidget* content, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

QTreeWidgetItem* topItem(QTreeWidget* tree, std::unique_ptr<TpmType> node) {
    auto* item = new TpmTreeWidgetItem(std::move(node));
    tree->addTopLevelItem(item);
    return item;
}

const TpmType* nodeOf(QTreeWidgetItem* item) {
    return static_cast<TpmTreeWidgetItem*>(item)->node();
}

} // namespace

// The page being read for the selected node; the wait cursor shows until it is made or dropped.
struct CentralWidget::PendingPage {
    explicit PendingPage(const TpmType* node) : node(node), query(node) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~PendingPage() { QApplication::restoreOverrideCursor(); }

    const TpmType* node;
    PageQuery query;
};

CentralWidget::CentralWidget(QWidget* parent)
    : QWidget(parent), tree_(new QTreeWidget), splitter_(new QSplitter(this)),
      pages_(new QStackedWidget), blank_(new QWidget), status_(new QLabel(this)),
      steps_(new QProgressBar(this)), users_(new QProgressBar(this)) {
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree_->setAnimated(false);
    tree_->setAllColumnsShowFocus(true);
    splitter_->addWidget(framed(tr("Elements"), tree_, splitter_));
    splitter_->addWidget(framed(tr("Properties"), pages_, splitter_));
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 10);
    splitter_->setChildrenCollapsible(true);
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_);
    layout->addWidget(status_);
    layout->addWidget(steps_);
    layout->addWidget(users_);
    pages_->addWidget(blank_);
    pages_->setCurrentWidget(blank_);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &CentralWidget::currentItemChanged);
    splitter_->handle(1)->installEventFilter(this);
    reload();
}

// The log pages belong to their nodes: the tree goes first, so the stack never destroys them.
CentralWidget::~CentralWidget() {
    removePages();
    tree_->clear();
    if (cycle_)
        cycle_->wait();
}

// A page still being read is dropped first.
void CentralWidget::reload() {
    // A load while a page is made (its error box lets events in) would destroy the node whose
    // data it shows.
    if (cycle_ || makingPage_)
        return;
    pending_.reset();
    cycle_ = std::make_unique<TpmThread>();
    connect(cycle_.get(), &QThread::started, this, &CentralWidget::threadStarted,
            Qt::QueuedConnection);
    connect(cycle_.get(), &QThread::finished, this, &CentralWidget::threadFinished,
            Qt::QueuedConnection);
    cycle_->start(QThread::InheritPriority);
}

// The load counts as running before its first pause for events: a finished notification
// handled there must not end the cycle, or a reload would start a second load inside this one.
void CentralWidget::threadStarted() {
    inLoad_ = true;
    tree_->setEnabled(false);
    tree_->blockSignals(true);
    QCoreApplication::processEvents();
    loadAll();
    inLoad_ = false;
    if (finishPending_)
        endCycle();
}

void CentralWidget::threadFinished() {
    if (inLoad_)
        finishPending_ = true;
    else
        endCycle();
}

void CentralWidget::endCycle() {
    finishPending_ = false;
    tree_->setEnabled(true);
    tree_->blockSignals(false);
    cycle_->wait();
    cycle_.reset();
}

bool CentralWidget::step(const QString& status) {
    status_->setText(status);
    QCoreApplication::processEvents();
    return !stopped_;
}

void CentralWidget::stop() {
    stopped_ = true;
    pending_.reset();
    viewer::stopWindowRuns();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        static_cast<TpmTreeWidgetItem*>(tree_->topLevelItem(i))->node()->stop();
}

void CentralWidget::dropSelectionPage() {
    pending_.reset();
    if (!perSelectionPage_)
        return;
    pages_->removeWidget(perSelectionPage_);
    delete perSelectionPage_;
    perSelectionPage_ = nullptr;
}

void CentralWidget::removePages() {
    dropSelectionPage();
    while (pages_->count() > 1)
        pages_->removeWidget(pages_->widget(pages_->widget(0) == blank_ ? 1 : 0));
    pages_->setCurrentWidget(blank_);
}

void CentralWidget::loadAll() {
    loaded_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    steps_->show();
    users_->show();
    status_->show();
    tree_->setEnabled(false);
    pages_->setEnabled(false);
    steps_->setMaximum(6);
    steps_->setValue(0);
    QCoreApplication::processEvents();

    const bool built = !stopped_ && buildTree();
    steps_->setValue(steps_->value() + 1);
    steps_->hide();
    status_->hide();
    tree_->setEnabled(true);
    pages_->setEnabled(true);
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
    if (built)
        fitPaneToEntries();
    loaded_ = built;
}

bool CentralWidget::buildTree() {
    removePages();
    tree_->clear();
    tree_->setColumnCount(1);

    if (!step(tr("Loading main log. Wait, please...")))
        return false;
    // A count moves both logs' read positions: one count, before either log lists a record,
    // spares them a listing cut short.
    const LogTotals totals = loadLogTotals();
    topItem(tree_, std::make_unique<TpmMainLog>(totals.main));
    QCoreApplication::processEvents();
    if (stopped_)
        return false;
    steps_->setValue(steps_->value() + 1);
    if (!step(tr("Loading integrity log. Wait, please...")))
        return false;
    topItem(tree_, std::make_unique<TpmIntLog>(totals.integrity));
    steps_->setValue(steps_->value() + 1);
    users_->hide();
    if (!step(tr("Loading information about user. Wait, please...")))
        return false;
    topItem(tree_, std::make_unique<TpmWho>());
    steps_->setValue(steps_->value() + 1);
    if (!step(tr("Loading information about ANP. Wait, please...")))
        return false;
    topItem(tree_, std::make_unique<TpmKeyInfo>());
    steps_->setValue(steps_->value() + 1);
    if (!step(tr("Loading information about device. Wait, please...")))
        return false;
    topItem(tree_, std::make_unique<TpmDevice>());
    const bool keepsUsers = loadDeviceInfo()->statusCode == QLatin1String("4B");
    if (stopped_)
        return false;
    if (keepsUsers) {
        steps_->setValue(steps_->value() + 1);
        status_->setText(tr("Loading information about users. Wait, please..."));
        auto node = std::make_unique<TpmUsers>(loadUsers(users_, &stopped_));
        if (stopped_)
            return false;
        const UsersInfo& users = node->users();
        QTreeWidgetItem* item = topItem(tree_, std::move(node));
        for (const UserInfo& user : users.users)
            item->addChild(new TpmTreeWidgetItem(std::make_unique<TpmUser>(&user)));
    }
    return true;
}

// Only the page of the node selected last ever shows: the page of the earlier selection goes at
// once, made or still being read, and the blank page shows until the new one is made. A node
// that reads the card reads in a thread of its own, so the selection, the tree's highlight and
// the page never part while the tool runs.
void CentralWidget::currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (!loaded_ || !current || makingPage_)
        return;
    dropSelectionPage();
    pages_->setCurrentWidget(blank_);
    const TpmType* node = nodeOf(current);
    if (!node->readsCard()) {
        showPage(node, node->readPage(notCancelled));
        return;
    }
    pending_ = std::make_unique<PendingPage>(node);
    connect(&pending_->query, &PageQuery::done, this, &CentralWidget::pageRead);
}

void CentralWidget::pageRead() {
    const TpmType* node = pending_->node;
    const PageMaker make = pending_->query.result();
    pending_.reset();
    showPage(node, make);
}

// A selection while a page is made is ignored: only the page's error box lets events in then, and
// the box, modal, keeps every click and key from the tree.
void CentralWidget::showPage(const TpmType* node, const PageMaker& make) {
    makingPage_ = true;
    QWidget* page = make()->pageWidget();
    makingPage_ = false;
    if (pages_->indexOf(page) < 0)
        pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    if (!node->keepsPage())
        perSelectionPage_ = page;
}

void CentralWidget::print(QPrinter* printer) {
    if (pages_->currentWidget() == blank_)
        return;
    static_cast<TpmWidget*>(pages_->currentWidget())->print(printer);
}

void CentralWidget::readSettings(QSettings& settings) {
    paneRestored_ = splitter_->restoreState(settings.value(splitterKey).toByteArray());
}

// Without a stored layout the splitter squeezes the pane to its least width as soon as a page
// wider than the rest of the window is shown, cutting the names short. So at first start the pane
// keeps the width of its widest entry until the user takes its handle; every page fits beside it
// in the default window.
void CentralWidget::fitPaneToEntries() {
    if (paneRestored_ || paneMovedByUser_)
        return;
    QWidget* pane = splitter_->widget(0);
    const QAbstractItemView* view = tree_;
    const int around = pane->sizeHint().width() - tree_->sizeHint().width();
    const int width = around + 2 * tree_->frameWidth() + view->sizeHintForColumn(0) +
                      tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pane->setMinimumWidth(width);
    splitter_->setSizes({width, qMax(0, splitter_->width() - splitter_->handleWidth() - width)});
}

// Once the user takes the splitter's handle, the pane's width is the user's.
bool CentralWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == splitter_->handle(1)) {
        paneMovedByUser_ = true;
        splitter_->widget(0)->setMinimumWidth(0);
    }
    return QWidget::eventFilter(watched, event);
}

void CentralWidget::writeSettings(QSettings& settings) const {
    settings.setValue(splitterKey, splitter_->saveState());
}
