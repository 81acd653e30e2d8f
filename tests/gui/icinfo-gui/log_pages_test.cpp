/*
 * Checks the main log's page (its tree view, its record pane, and the column widths and splitter
 * it keeps in the viewer settings) and the integrity log's page. The record pane shows the record
 * at the view's current index only when that record is loaded. A row not yet loaded leaves the
 * pane as it was, and the row's arrival later does not fill it. Stored column widths come back on
 * the next page, and the first arriving record fits only the columns that have no stored width,
 * and only once.
 */
#include "TpmIntLogWidget.h"
#include "TpmLogTreeModel.h"
#include "TpmMainLogRecordWidget.h"
#include "TpmMainLogTreeView.h"
#include "TpmMainLogWidget.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"
#include "view_settings.h"

#include <QLineEdit>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QTextEdit>

#include <win32_testing.hpp>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The line edits in child order, then the single text edit: ten texts for a main-log record.
QStringList paneTexts(TpmMainLogWidget& page) {
    QStringList texts;
    for (const QLineEdit* edit : page.recordPane()->findChildren<QLineEdit*>())
        texts << edit->text();
    texts << page.recordPane()->findChild<QTextEdit*>()->toPlainText();
    return texts;
}

QStringList storedKeys() {
    // Sorted so that the comparison does not depend on the order of allKeys.
    QStringList keys = viewerSettings()->allKeys();
    keys.sort();
    return keys;
}

} // namespace

class LogPagesTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    // The first row's four fields share one line on a wide pane and wrap on a narrow one, where
    // none is cut: the pane's least width is that of its widest field with its label.
    void theRecordPanesFirstRowWrapsOnANarrowPane() {
        TpmMainLogRecordWidget pane;
        // The first four line edits in child order are taken as the pane's first row.
        const QList<QLineEdit*> firstRow = pane.findChildren<QLineEdit*>().mid(0, 4);
        // Counts the distinct rows the four fields take, or returns -1 when a field is narrower
        // than its minimum hint or runs past the pane's right edge.
        auto lines = [&] {
            QSet<int> tops;
            for (const QLineEdit* field : firstRow) {
                const QRect place(field->mapTo(&pane, QPoint()), field->size());
                if (field->width() < field->minimumSizeHint().width() ||
                    place.right() >= pane.width())
                    return -1;
                tops << place.top();
            }
            return tops.size();
        };
        pane.show();
        pane.resize(pane.sizeHint().width(), 400);
        // Posted layout events are sent so that the geometry reflects the resize before it is
        // measured.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(lines(), 1);
        // The least width is under half of the preferred width, so the narrow case below differs
        // from the wide one.
        QVERIFY(pane.minimumSizeHint().width() < pane.sizeHint().width() / 2);
        pane.resize(pane.minimumSizeHint().width(), 400);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(lines(), 4);
    }

    void theRecordPaneShowsTheCurrentLoadedRecord() {
        setLog(*fake_, MainLog, 150);
        // 150 records make the pages 0..99 and 100..149, and only the second is held, so row 120
        // cannot arrive until the release.
        fake_->hold(pageArguments(MainLog, 100, 50));
        TpmMainLogWidget page(150, wokenOnly);
        // A record not loaded leaves the pane as it is and queues its page; its arrival later
        // changes nothing.
        page.view()->setCurrentIndex(page.model()->index(120, 0));
        // Ten empty strings: an empty pane.
        QCOMPARE(paneTexts(page), QVector<QString>(10).toList());
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        fake_->release();
        QVERIFY(waitForRecord(page.model()->reader(), 120));
        // Row 120 has arrived, yet the pane stays empty, because it is filled only when the
        // current index changes.
        QCOMPARE(paneTexts(page), QVector<QString>(10).toList());

        // Row 3 is on the first page, which is not held.
        QVERIFY(waitForRecord(page.model()->reader(), 3));
        page.view()->setCurrentIndex(page.model()->index(3, 2));
        // Unlike the model's column, the pane drops only the [00007]: number and keeps the space
        // that follows the colon.
        QCOMPARE(paneTexts(page),
                 QStringList({"3", "7", "02/09/2019", "09:15", "0C.3A.51.7E.10.00.00.9B", "Last3",
                              "First", "Father", "login3", " Event; number 3"}));
        page.view()->setCurrentIndex(page.model()->index(120, 0));
        // Row 120 is now stored, so choosing it again fills the pane.
        QCOMPARE(paneTexts(page).at(0), QString("120"));

        // An invalid current index clears every field.
        page.view()->setCurrentIndex(QModelIndex());
        QCOMPARE(paneTexts(page), QVector<QString>(10).toList());
    }

    void aShortLineFillsTheFirstFields() {
        TpmMainLogRecordWidget pane;
        // Five fields fill the first five line edits; the other four and the message edit stay
        // empty.
        pane.setRecord(QString("1;2;3;4;5"));
        QStringList texts;
        for (const QLineEdit* edit : pane.findChildren<QLineEdit*>())
            texts << edit->text();
        QCOMPARE(texts, QStringList({"1", "2", "3", "4", "5", "", "", "", ""}));
        QCOMPARE(pane.findChild<QTextEdit*>()->toPlainText(), QString());
        for (const QLineEdit* edit : pane.findChildren<QLineEdit*>())
            QVERIFY(edit->isReadOnly() && !edit->hasFrame());
        QVERIFY(!pane.findChild<QTextEdit*>()->isReadOnly());
    }

    void aNarrowPaneShowsTheDateAndTimeWhole() {
        TpmMainLogRecordWidget pane;
        // The pane is at its least width before the record is set, so the date and time have to
        // fit the narrow layout.
        pane.resize(pane.minimumSizeHint().width(), 300);
        pane.show();
        pane.setRecord(QString("3;2;03/09/2019;08:05;0C.44.19.02.11.00.00.3E"));
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QList<QLineEdit*> edits = pane.findChildren<QLineEdit*>();
        // Fields 2 and 3 hold the date and the time; the advance of their text must stay under the
        // field's width, so no character is cut.
        for (int i : {2, 3}) {
            const QLineEdit* edit = edits.at(i);
            QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) < edit->width(),
                     qPrintable(edit->text()));
        }
    }

    void theMainPageKeepsItsWidthsAndSplitter() {
        setLog(*fake_, MainLog, 5);
        {
            TpmMainLogWidget page(5, wokenOnly);
            QVERIFY(waitForRecord(page.model()->reader(), 0));
            page.view()->setColumnWidth(2, 123);
        }
        QStringList expected;
        // Ten column keys plus the splitter key, and no others.
        for (int column = 0; column < 10; ++column)
            expected << QString("_mainLogTree_%1").arg(column);
        expected << "_recordSplitter";
        expected.sort();
        QCOMPARE(storedKeys(), expected);
        TpmMainLogWidget page(5, wokenOnly);
        // The stored width is applied as the page is built, and the first record's arrival does
        // not change it.
        QCOMPARE(page.view()->columnWidth(2), 123);
        QVERIFY(waitForRecord(page.model()->reader(), 0));
        QCOMPARE(page.view()->columnWidth(2), 123);
    }

    void theFirstRecordFitsTheColumnsWithoutStoredWidthsOnce() {
        setLog(*fake_, MainLog, 150);
        // Only column 0 has a stored width, so only the other columns are fitted to the records.
        viewerSettings()->setValue("_mainLogTree_0", 120);
        // Holding the first page keeps every column at its width from before the records.
        fake_->hold(pageArguments(MainLog, 0, 100));
        TpmMainLogWidget page(150, wokenOnly);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.view()->columnWidth(0), 120);
        // "AUM ID" before the records, an AUM ID of 23 characters after the first one.
        const int loadingWidth = page.view()->columnWidth(4);
        fake_->release();
        QVERIFY(waitForRecord(page.model()->reader(), 0));
        QCOMPARE(page.view()->columnWidth(0), 120);
        QVERIFY2(page.view()->columnWidth(4) > loadingWidth,
                 "the AUM ID column was not fitted to the records");
        // A width set by hand after the fitting survives a record of the second page arriving,
        // because the fitting happens only once.
        page.view()->setColumnWidth(4, 40);
        QVERIFY(waitForRecord(page.model()->reader(), 120));
        QCOMPARE(page.view()->columnWidth(4), 40);
    }

    void theIntegrityPageStoresOnlyItsOwnWidths() {
        setLog(*fake_, IntegrityLog, 2);
        { TpmIntLogWidget page(2, wokenOnly); }
        QCOMPARE(storedKeys(), QStringList({"_logTree_0", "_logTree_1"}));
    }
};

TAVREL_GUI_TEST_MAIN(LogPagesTest)
#include "log_pages_test.moc"
