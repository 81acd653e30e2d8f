#include "files_list_dialog.h"
#include "gui_test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QTreeWidget>

class FilesListDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensSmallAndTheDetailsButtonTogglesTheEntries() {
        FilesListDialog dialog("Next files was deleted from FS or are on unmounted volumes");
        for (const char* entry : {"C:\\a.exe", "D:\\b.dll"})
            new QTreeWidgetItem(dialog.mTree, QStringList{entry});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("Files list"));
        QCOMPARE(dialog.mTailLabel->text(),
                 QString(" and will be deleted from controlled list on next changes save."));
        QVERIFY(dialog.mTree->isHidden());
        QVERIFY(dialog.mTree->isHeaderHidden());
        QVERIFY(!dialog.mTree->rootIsDecorated());
        const QSize small = dialog.size();

        QTest::mouseClick(dialog.mDetailsButton, Qt::LeftButton);
        QCOMPARE(dialog.mDetailsButton->text(), QString("Hide details"));
        QVERIFY(dialog.mTree->isVisible());
        QVERIFY(dialog.size().height() > small.height());
        QCOMPARE(dialog.mTree->topLevelItemCount(), 2);
        QCOMPARE(dialog.mTree->topLevelItem(0)->text(0), QString("C:\\a.exe"));
        QCOMPARE(dialog.mTree->topLevelItem(1)->text(0), QString("D:\\b.dll"));

        QTest::mouseClick(dialog.mDetailsButton, Qt::LeftButton);
        QCOMPARE(dialog.mDetailsButton->text(), QString("Show details"));
        QVERIFY(dialog.mTree->isHidden());
        QCOMPARE(dialog.size(), small);
    }

    void theHeaderIsTheCallersTextAndOkClosesRejected() {
        FilesListDialog dialog("Next registry keys/parameters not exists in system ");
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QString("Next registry keys/parameters not exists in system "));
        dialog.show();
        QPushButton* ok = nullptr;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "Ok")
                ok = button;
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void speaksRussianWithTheProgramsTranslation() {
        QTranslator translator;
        QVERIFY(translator.load(GUI_COMMON_RU_QM));
        QCoreApplication::installTranslator(&translator);
        FilesListDialog dialog("Next files was deleted from FS or are on unmounted volumes");
        dialog.show();
        const QString header = dialog.findChildren<QLabel*>()[0]->text();
        const QString show = dialog.mDetailsButton->text();
        dialog.showHideDetails();
        const QString hide = dialog.mDetailsButton->text();
        const QString title = dialog.windowTitle();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(header, QString::fromUtf8("Следующие файлы были удалены из ФС или расположены на "
                                           "размонтированных томах"));
        QCOMPARE(show, QString::fromUtf8("Показать"));
        QCOMPARE(hide, QString::fromUtf8("Скрыть"));
        QCOMPARE(title, QString::fromUtf8("Список файлов"));
    }
};

TAVREL_GUI_TEST_MAIN(FilesListDialogTest)
#include "files_list_dialog_test.moc"
