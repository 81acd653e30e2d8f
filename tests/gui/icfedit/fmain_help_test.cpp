// The Help menu: the help document beside the program and the about box.
#include "editor_fixture.h"
#include "gui_test_main.h"

#include <QDesktopServices>
#include <QUrl>

using namespace editor_test;

class FMainHelpTest : public QObject {
    Q_OBJECT

public slots:
    // Takes the place of the desktop's handler of local files.
    void openUrl(const QUrl& url) { opened_ << url; }

private slots:
    void contentsOpensTheHelpDocumentBesideTheProgram() {
        // setUrlHandler calls the slot by its name, so openUrl must stay a slot; the handler is
        // removed right after the trigger so later tests get the desktop's own handling of local
        // files back.
        QDesktopServices::setUrlHandler("file", this, "openUrl");
        Editor editor;
        editor.window->ui.aContents->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                          "/icfedit.pdf")});
        // The handler took the URL without complaint, so Contents must not have shown any message
        // box.
        QVERIFY(editor.dialogs.messages().isEmpty());
    }

    void aboutShowsTheVersion() {
        Editor editor;
        // The answer is queued before the trigger because the about box waits for a button; the
        // fixture answers it with Ok and records the request.
        editor.dialogs.answerMessage(QMessageBox::Ok);
        editor.window->ui.aAbout->trigger();
        QCOMPARE(editor.dialogs.messages().size(), 1);
        const dialogs::MessageRequest& box = editor.dialogs.messages().first();
        QCOMPARE(box.title, QString("ZURUZ tool to manage IC for OS files"));
        QCOMPARE(box.text,
                 QString("<b>ZURUZ IC management tool for OS files</b><br>Version 1.3.8"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

private:
    // Each URL handed to openUrl, in the order the window asked for them.
    QList<QUrl> opened_;
};

TAVREL_GUI_TEST_MAIN(FMainHelpTest)
#include "fmain_help_test.moc"
