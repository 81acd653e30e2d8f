// Starts the file list editor.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QObject::tr("ZURUZ IC management tool for OS files"));
    window.show();
    return application.exec();
}
