// The viewer's main window: a frame of actions, menus and tool bars around the CentralWidget.
#ifndef ICINFO_GUI_MAIN_WINDOW_H
#define ICINFO_GUI_MAIN_WINDOW_H

#include <QMainWindow>

// Declares the main window, whose accessors expose the central widget and each of its five
// actions. The actions stay null until createActions runs, which the constructor calls after
// readSettings and before the menus and tool bars that use them.
class CentralWidget;
class QAction;
class QMenu;
class QToolBar;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    CentralWidget* centralArea() const { return central_; }
    QAction* printAction() const { return printAction_; }
    QAction* exitAction() const { return exitAction_; }
    QAction* reloadAction() const { return reloadAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    QAction* helpAction() const { return helpAction_; }

public slots:
    void print();
    void about();
    void help();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void readSettings();
    void writeSettings();

    // Created in the constructor's initializer list with this window as parent, so it exists
    // before readSettings hands it the settings.
    CentralWidget* central_;
    QMenu* fileMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QToolBar* fileToolBar_ = nullptr;
    QToolBar* viewToolBar_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* reloadAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* helpAction_ = nullptr;
};

#endif
