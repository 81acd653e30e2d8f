/*
 * Shows a FilesListDialog built from a header, a list of paths and, in one case, a third member.
 * It checks the dialog's collapsed start, how the details button grows and shrinks it, how Ok
 * closes it and which of its texts a Russian translator changes. The tail label, the entries tree
 * and the details button are found by object name. The Ok button is found by its text.
 */
#include "files_list_dialog.h"
#include "gui_test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QTreeWidget>

namespace {

// findChild gives null when no child has that name, so a renamed widget fails the test at its
// first use.
QLabel* tail(FilesListDialog& dialog) {
    return dialog.findChild<QLabel*>("tail");
}
QTreeWidget* entries(FilesListDialog& dialog) {
    return dialog.findChild<QTreeWidget*>("entries");
}
QPushButton* details(FilesListDialog& dialog) {
    return dialog.findChild<QPushButton*>("details");
}

} // namespace

class FilesListDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensSmallAndTheDetailsButtonTogglesTheEntries() {
        // The second member lists the entries in the order the tree is expected to show them.
        FilesListDialog dialog({"Next files was deleted from FS or are on unmounted volumes",
                                {"C:\\a.exe", "D:\\b.dll"}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("Files list"));
        QCOMPARE(tail(dialog)->text(),
                 QString(" and will be deleted from controlled list on next changes save."));
        QVERIFY(entries(dialog)->isHidden());
        QVERIFY(entries(dialog)->isHeaderHidden());
        QVERIFY(!entries(dialog)->rootIsDecorated());
        // The collapsed size is kept so that closing the details can be checked to give back
        // exactly this size, not just a smaller one.
        const QSize small = dialog.size();

        QTest::mouseClick(details(dialog), Qt::LeftButton);
        QCOMPARE(details(dialog)->text(), QString("Hide details"));
        QVERIFY(entries(dialog)->isVisible());
        // Opening the details must make the dialog taller, not only show the tree inside the old
        // size.
        QVERIFY(dialog.size().height() > small.height());
        QCOMPARE(entries(dialog)->topLevelItemCount(), 2);
        QCOMPARE(entries(dialog)->topLevelItem(0)->text(0), QString("C:\\a.exe"));
        QCOMPARE(entries(dialog)->topLevelItem(1)->text(0), QString("D:\\b.dll"));

        QTest::mouseClick(details(dialog), Qt::LeftButton);
        QCOMPARE(details(dialog)->text(), QString("Show details"));
        QVERIFY(entries(dialog)->isHidden());
        // Hiding the details again restores the very size the dialog opened with.
        QCOMPARE(dialog.size(), small);
    }

    void theHeaderIsTheCallersTextAndOkClosesRejected() {
        // With no entries and a third member of false, the test expects the header to be the
        // dialog's only label, so no tail label is made.
        FilesListDialog dialog({"Next registry keys/parameters not exists in system ", {}, false});
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(), QString("Next registry keys/parameters not exists in system "));
        dialog.show();
        QPushButton* ok = nullptr;
        // The Ok button is found by its text, since none of the helpers names it.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "Ok")
                ok = button;
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Ok closes the dialog with Rejected as its result, not Accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The dialog's own texts are translated; the caller's header is shown as given, even where
    // the dialog's translation holds the same words.
    void speaksRussianAndLeavesTheCallersTextAlone() {
        QTranslator translator;
        // GUI_COMMON_RU_QM names the Russian translation file. A failed load stops the test before
        // anything is shown.
        QVERIFY(translator.load(GUI_COMMON_RU_QM));
        // The translator is installed before the dialog is built, so the texts set at construction
        // are already translated.
        QCoreApplication::installTranslator(&translator);
        FilesListDialog dialog({"Show details", {"C:\\a.exe"}});
        dialog.show();
        const QString header = dialog.findChildren<QLabel*>()[0]->text();
        const QString tailText = tail(dialog)->text();
        const QString show = details(dialog)->text();
        // The call toggles the details directly, so the button's second text can be read without a
        // click.
        dialog.showHideDetails();
        const QString hide = details(dialog)->text();
        const QString title = dialog.windowTitle();
        // The translator is removed before any comparison, because a failing QCOMPARE returns at
        // once and would leave it installed while its local object is destroyed.
        QCoreApplication::removeTranslator(&translator);
        // The header is "Show details", the button's own English text, so it would come out
        // translated if the dialog put the caller's header through its translation.
        QCOMPARE(header, QString("Show details"));
        QCOMPARE(tailText, QString::fromUtf8("и будут удалены из списка контролируемых файлов при "
                                             "сохранении изменений."));
        QCOMPARE(show, QString::fromUtf8("Показать"));
        QCOMPARE(hide, QString::fromUtf8("Скрыть"));
        QCOMPARE(title, QString::fromUtf8("Список файлов"));
    }
};

TAVREL_GUI_TEST_MAIN(FilesListDialogTest)
#include "files_list_dialog_test.moc"
