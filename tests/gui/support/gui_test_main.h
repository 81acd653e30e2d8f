// The main() of a Qt Test executable of the GUIs: QSettings write into a temporary folder that
// lives as long as the test, so no test sees another's settings or the user's own.
#ifndef GUI_TEST_MAIN_H
#define GUI_TEST_MAIN_H

#include <QApplication>
#include <QTest>

// Points QSettings (and a child's through XDG_CONFIG_HOME) at a fresh temporary folder until
// destroyed.
class TemporarySettings {
public:
    TemporarySettings();
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

private:
    QByteArray folder_;
};

#define TAVREL_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv) {                                                              \
        TemporarySettings settings;                                                                \
        QApplication application(argc, argv);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif
