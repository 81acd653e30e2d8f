/*
 * Sets up the main window around the CentralWidget. Geometry and the pane layout come from the
 * viewer settings before the actions are made. Each action is wired to a slot here or to the
 * central widget's reload, and the reload and exit actions sit in both a menu and a tool bar. On
 * close the geometry and pane layout are written back, and the central widget is stopped before
 * the window accepts the event.
 */
#include "MainWindow.h"

#include "CentralWidget.h"
#include "dialogs.h"
#include "view_settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace {

// A position no stored value is expected to hold, used as the default when none was saved; while
// it comes back the window is not moved and the window system places it.
const QPoint systemPlaced(-2, -2);

} // namespace

MainWindow::MainWindow() : central_(new CentralWidget(this)) {
    setCentralWidget(central_);
    // Runs once the central widget exists, since it hands the settings on to it; the central
    // widget's own first load was already started by its constructor and runs once the event loop
    // runs.
    readSettings();
    createActions();
    createMenus();
    createToolBars();
    statusBar()->showMessage(QString());
    setWindowTitle(QObject::tr("ZURUZ service information"));
    setWindowIcon(QIcon(QStringLiteral(":/images/logo.png")));
}

void MainWindow::createActions() {
    printAction_ = new QAction(tr("Print"), this);
    printAction_->setShortcut(QKeySequence(tr("Ctrl+P")));
    connect(printAction_, &QAction::triggered, this, &MainWindow::print);

    exitAction_ = new QAction(QIcon(QStringLiteral(":/images/exit.png")), tr("E&xit"), this);
    exitAction_->setShortcut(QKeySequence(tr("Ctrl+Q")));
    exitAction_->setStatusTip(tr("Exit the application"));
    connect(exitAction_, &QAction::triggered, this, &MainWindow::close);

    reloadAction_ = new QAction(QIcon(QStringLiteral(":/images/reload.png")), tr("&Reload"), this);
    reloadAction_->setShortcut(QKeySequence(tr("Ctrl+R")));
    reloadAction_->setStatusTip(tr("Reload data"));
    connect(reloadAction_, &QAction::triggered, central_, &CentralWidget::reload);

    aboutAction_ = new QAction(tr("About"), this);
    aboutAction_->setStatusTip(tr("About"));
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::about);

    helpAction_ = new QAction(tr("Help"), this);
    helpAction_->setStatusTip(tr("Help"));
    connect(helpAction_, &QAction::triggered, this, &MainWindow::help);
}

void MainWindow::createMenus() {
    fileMenu_ = menuBar()->addMenu(tr("&File"));
    fileMenu_->addAction(printAction_);
    fileMenu_->addAction(exitAction_);
    viewMenu_ = menuBar()->addMenu(tr("&View"));
    viewMenu_->addAction(reloadAction_);
    helpMenu_ = menuBar()->addMenu(tr("&Help"));
    helpMenu_->addAction(helpAction_);
    helpMenu_->addAction(aboutAction_);
}

void MainWindow::createToolBars() {
    viewToolBar_ = addToolBar(tr("View"));
    viewToolBar_->addAction(reloadAction_);
    fileToolBar_ = addToolBar(tr("File"));
    fileToolBar_->addAction(exitAction_);
}

void MainWindow::print() {
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Document"));
    // A cancelled dialog prints nothing; an accepted one prints the page on show, which is nothing
    // for the blank page.
    if (dialog.exec() == QDialog::Accepted)
        central_->print(&printer);
}

void MainWindow::about() {
    dialogs::about(
        this, tr("About"),
        QStringLiteral("<b>%1</b><br />%2 %3")
            .arg(QObject::tr("ZURUZ service information"), tr("Version"), QStringLiteral("1.2.4")));
}

void MainWindow::help() {
    // The help is a PDF beside the executable, opened by the desktop's handler for that file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QStringLiteral("%1/%2").arg(
        QCoreApplication::applicationDirPath(), QStringLiteral("icinfo-gui.pdf"))));
}

void MainWindow::readSettings() {
    const auto settings = viewerSettings();
    const QPoint position = settings->value(QStringLiteral("pos"), systemPlaced).toPoint();
    const QSize size = settings->value(QStringLiteral("size"), QSize(800, 600)).toSize();
    if (position != systemPlaced)
        move(position);
    // The size is applied either way, 800 by 600 when none is stored.
    resize(size);
    central_->readSettings(*settings);
}

void MainWindow::writeSettings() {
    const auto settings = viewerSettings();
    settings->setValue(QStringLiteral("pos"), pos());
    settings->setValue(QStringLiteral("size"), size());
    central_->writeSettings(*settings);
}

// Closing ends the program: a load in progress and the log pages' loaders stop with the window.
void MainWindow::closeEvent(QCloseEvent* event) {
    writeSettings();
    central_->stop();
    event->accept();
}
