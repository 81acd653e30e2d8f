// The main window's working area: the navigation tree ("Elements") beside the page of the
// selected node ("Properties"), with the status line and progress bars of a load.
#ifndef ICINFO_GUI_CENTRAL_WIDGET_H
#define ICINFO_GUI_CENTRAL_WIDGET_H

#include "TpmType.h"

#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QSettings;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Only its start and end notifications matter: they begin the load from the event loop and end
// the load cycle.
class TpmThread : public QThread {
protected:
    void run() override {}
};

class CentralWidget : public QWidget {
    Q_OBJECT
public:
    // Starts the first load, which runs once the event loop runs.
    explicit CentralWidget(QWidget* parent = nullptr);
    ~CentralWidget() override;

    // Prints the page on show; nothing for the blank page.
    void print(QPrinter* printer);
    void readSettings(QSettings& settings);
    void writeSettings(QSettings& settings) const;

    QTreeWidget* tree() const { return tree_; }
    QStackedWidget* pages() const { return pages_; }
    QWidget* blankPage() const { return blank_; }
    // Whether a load cycle runs now.
    bool loading() const { return cycle_ != nullptr; }
    // Whether the selected node's page is being read now (the blank page shows meanwhile).
    bool reading() const { return pending_ != nullptr; }
    // The window is going: a load in progress ends at its next pause for events, runs no further
    // query, and the log pages stop loading.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void reload();

private slots:
    void threadFinished();
    void threadStarted();
    void pageRead();

private:
    struct PendingPage;

    void loadAll();
    // Builds the tree's nodes; false when the load was stopped on the way.
    bool buildTree();
    void endCycle();
    // Shows the status and processes pending events; false once the load is stopped.
    bool step(const QString& status);
    void removePages();
    // The page of the selection goes, made or still being read.
    void dropSelectionPage();
    void showPage(const TpmType* node, const PageMaker& make);
    // After a load, at first start until the user takes the pane's handle: the navigation pane as
    // wide as its widest entry.
    void fitPaneToEntries();

    QTreeWidget* tree_;
    QSplitter* splitter_;
    QStackedWidget* pages_;
    QWidget* blank_;
    QLabel* status_;
    QProgressBar* steps_;
    QProgressBar* users_;
    std::unique_ptr<TpmThread> cycle_;
    bool loaded_ = false;
    bool inLoad_ = false;
    bool finishPending_ = false;
    // A page is being made for the selection (its error box may be open).
    bool makingPage_ = false;
    bool paneRestored_ = false;
    bool paneMovedByUser_ = false;
    std::atomic<bool> stopped_{false};
    // The page on show when it was made for the selection (it is the stack's to destroy).
    QWidget* perSelectionPage_ = nullptr;
    std::unique_ptr<PendingPage> pending_;
};

#endif
