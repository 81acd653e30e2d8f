/*
 * Checks printing a log into a PDF through TpmLogReader::print: the range dialog and its checks,
 * the question asked when records are missing, the leaving out of records not loaded, and aborting
 * through the progress dialog. Answers are scripted: message boxes through ScriptedDialogs, and
 * the range dialog through whenRangeAsked. whenRangeAsked queues a zero timer before print is
 * called, and the timer fires from the event loop that runs while the dialog is shown. The printed
 * text is read back from the PDF, mostly in its compactText form where the words run together, and
 * a print that is refused, cancelled or aborted leaves no file.
 */
#include "TpmLogPrintDialog.h"
#include "TpmLogReader.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"
#include "printed_pdf.h"
#include "scripted_dialogs.h"

#include <QCheckBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

// Answers the range dialog of the next print once it is shown.
void whenRangeAsked(std::function<void(TpmLogPrintDialog&)> answer) {
    // The timer runs only once events are processed, and every range dialog that is visible by
    // then gets the answer.
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TpmLogPrintDialog*>(widget))
                if (dialog->isVisible())
                    answer(*dialog);
    });
}

// Waits until the reader holds the first and the last record of its log.
bool holdsWholeLog(TpmLogReader& reader) {
    // total() - 1 is the last row; with 150 records this waits for both pages, 0..99 and 100..149.
    return waitForRecord(&reader, 0) && waitForRecord(&reader, reader.total() - 1);
}

void acceptAsShown(TpmLogPrintDialog& dialog) {
    // The test fails unless print offered the whole log with print all checked; the dialog is then
    // accepted as it is.
    QVERIFY(dialog.printAll()->isChecked());
    dialog.okButton()->click();
}

} // namespace

class LogPrintingTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    void theRangeDialogRefusesARangeBackwards() {
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        TpmLogPrintDialog dialog;
        dialog.from()->setRange(0, 9);
        dialog.to()->setRange(0, 9);
        // With print all checked, from is disabled and to sits at its top value, 9.
        dialog.printAll()->setChecked(true);
        QVERIFY(!dialog.from()->isEnabled());
        QCOMPARE(dialog.to()->value(), 9);
        dialog.printAll()->setChecked(false);
        QVERIFY(dialog.from()->isEnabled() && dialog.to()->isEnabled());
        dialog.show();
        // The range 5 to 3 runs backwards: OK shows one message and leaves the dialog open and not
        // accepted.
        dialog.from()->setValue(5);
        dialog.to()->setValue(3);
        dialog.okButton()->click();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).text, QString("Invalid diapazon"));
        QCOMPARE(dialogs.messages().at(0).title, QString("ZURUZ service information"));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.accepted());
        // A range of a single record, 5 to 5, is accepted and hides the dialog; Cancel after a
        // fresh show clears accepted.
        dialog.to()->setValue(5);
        dialog.okButton()->click();
        QVERIFY(dialog.accepted());
        QVERIFY(!dialog.isVisible());
        dialog.show();
        dialog.cancelButton()->click();
        QVERIFY(!dialog.accepted());
    }

    void aWholyLoadedLogPrintsWithoutAsking() {
        setLog(*fake_, IntegrityLog, 150);
        TpmLogReader reader(IntegrityLog, 150, wokenOnly);
        // Every record is stored, so no question about missing records comes up.
        QVERIFY(holdsWholeLog(reader));
        ScriptedDialogs dialogs;
        whenRangeAsked([](TpmLogPrintDialog& dialog) {
            // The dialog offers the whole log, rows 0 to 149.
            QCOMPARE(dialog.from()->value(), 0);
            QCOMPARE(dialog.to()->value(), 149);
            acceptAsShown(dialog);
        });
        PrintedPdf pdf;
        reader.print(pdf.printer());
        QVERIFY(dialogs.messages().isEmpty());
        const QString text = pdf.compactText();
        // The title, the header and then the rows in order, each row as its number and its
        // message.
        QVERIFY2(text.startsWith("IntegritycontroldevicelogRecordnumberMessagetext0[00001]:"
                                 "Checkofthebootsectorofdisk01[00001]:"),
                 qPrintable(text.left(200)));
        QVERIFY(text.contains("149[00001]:Checkofthebootsectorofdisk149"));
    }

    void recordsNotLoadedAreLeftOutAfterTheQuestion() {
        setLog(*fake_, MainLog, 250);
        TpmLogReader reader(MainLog, 250, wokenOnly);
        // Only the pages 0..99 and 200..249 are read, so the page 100..199 stays unloaded.
        QVERIFY(waitForRecord(&reader, 0));
        QVERIFY(waitForRecord(&reader, 200));
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Yes);
        whenRangeAsked([](TpmLogPrintDialog& dialog) {
            dialog.printAll()->setChecked(false);
            // The range 98..201 crosses the gap: rows 98 and 99 print, 100 to 199 are left out,
            // 200 and 201 print, and 202 lies past the range.
            dialog.from()->setValue(98);
            dialog.to()->setValue(201);
            dialog.okButton()->click();
        });
        PrintedPdf pdf;
        reader.print(pdf.printer());
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).defaultButton, QMessageBox::No);
        QCOMPARE(dialogs.messages().at(0).text, QString("Not all records loaded."));
        QCOMPARE(dialogs.messages().at(0).informativeText,
                 QString("Do you want to continue with print?"));
        QCOMPARE(dialogs.messages().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
        const QString text = pdf.compactText();
        QVERIFY2(text.startsWith("MaindevicelogRecordnumberSessionID"), qPrintable(text.left(200)));
        QVERIFY(text.contains("login98"));
        QVERIFY(text.contains("login99"));
        QVERIFY(!text.contains("login100"));
        QVERIFY(!text.contains("login199"));
        QVERIFY(text.contains("login200"));
        QVERIFY(text.contains("[00007]:Event;number201"));
        QVERIFY(!text.contains("login202"));
        // Printing loads nothing.
        QCOMPARE(fake_->runs().size(), 2);
    }

    void declinedOrCancelledPrintsNothing() {
        // No record is loaded, so the question comes before the range dialog, and No ends the
        // print there.
        TpmLogReader reader(MainLog, 250, wokenOnly);
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::No);
        PrintedPdf declined;
        reader.print(declined.printer());
        QVERIFY(!declined.exists());
        // Yes, then Cancel in the range dialog: two questions in all and no file either time.
        dialogs.answerMessage(QMessageBox::Yes);
        whenRangeAsked([](TpmLogPrintDialog& dialog) { dialog.cancelButton()->click(); });
        PrintedPdf cancelled;
        reader.print(cancelled.printer());
        QVERIFY(!cancelled.exists());
        QCOMPARE(dialogs.messages().size(), 2);
    }

    void abortingThePrintPrintsNothing() {
        setLog(*fake_, IntegrityLog, 150);
        TpmLogReader reader(IntegrityLog, 150, wokenOnly);
        QVERIFY(holdsWholeLog(reader));
        whenRangeAsked(acceptAsShown);
        // The progress shows at once and lets events in between records: abort at its first look.
        QTimer aborter;
        // Keeps the progress value at the moment of the abort, so the test can check that it came
        // before the last record.
        int abortedAt = -1;
        connect(&aborter, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(widget))
                    if (progress->isVisible() && abortedAt < 0) {
                        QCOMPARE(progress->labelText(), QString("Preparing to print..."));
                        QCOMPARE(progress->findChild<QPushButton*>()->text(),
                                 QString("Abort print"));
                        abortedAt = progress->value();
                        progress->findChild<QPushButton*>()->click();
                    }
        });
        // A zero timer looks for the visible progress dialog on each pass of the event loop.
        aborter.start(0);
        PrintedPdf pdf;
        reader.print(pdf.printer(), std::chrono::milliseconds(0));
        // The abort came before row 149, the last one, and nothing was written.
        QVERIFY(abortedAt >= 0 && abortedAt < 149);
        QVERIFY(!pdf.exists());
    }

    void anEmptyLogPrintsItsTitleAndHeader() {
        // A log of zero records still prints, and the range dialog is accepted as shown.
        TpmLogReader reader(MainLog, 0, wokenOnly);
        whenRangeAsked(acceptAsShown);
        PrintedPdf pdf;
        reader.print(pdf.printer());
        // The title, the header row and the page number.
        QCOMPARE(pdf.compactText(), QString("MaindevicelogRecordnumberSessionIDRecordDateRecordTime"
                                            "AUMIDLastnameFirstnameFathersnameLoginMessagetext1"));
    }

    void markupInARecordPrintsAsItReads() {
        // The message holds markup, a backslash and an ampersand.
        fake_->setOutput(pageArguments(IntegrityLog, 0, 1),
                         "Record number;Message text\r\n0;[00001]: <b>C:\\a&b</b> lost\r\n");
        TpmLogReader reader(IntegrityLog, 1, wokenOnly);
        QVERIFY(waitForRecord(&reader, 0));
        whenRangeAsked(acceptAsShown);
        PrintedPdf pdf;
        reader.print(pdf.printer());
        // The plain text keeps the tags and the characters as they read, followed by the page
        // number 1.
        QVERIFY(pdf.text().endsWith("0 [00001]: <b>C:\\a&b</b> lost 1"));
    }
};

TAVREL_GUI_TEST_MAIN(LogPrintingTest)
#include "log_printing_test.moc"
