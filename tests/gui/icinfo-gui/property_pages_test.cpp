/*
 * Builds each icinfo viewer property page from scripted tool output or from info structs, then
 * checks its table rows, the exact HTML document it prints from, the message boxes recorded by
 * ScriptedDialogs and the text of a real PDF printout. Each slot scripts the output for an
 * argument list before the loader runs, because a page is filled from the loader's result at
 * construction. Failed queries are expected to show one critical box and leave an empty page that
 * still prints. Column widths kept in viewer settings must survive from one page to the next, and
 * a page whose query failed must leave the saved widths as they were.
 */
#include "TpmDeviceWidget.h"
#include "TpmKeyInfoWidget.h"
#include "TpmUserWidget.h"
#include "TpmUsersWidget.h"
#include "TpmWhoWidget.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"
#include "printed_pdf.h"
#include "scripted_dialogs.h"

#include <QCheckBox>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Header line of the device query's semicolon-separated, CRLF-terminated output; each test appends
// one data row with the same eight fields.
const QByteArray deviceHeader = "Device SN;Production time;Production date;Installation time;"
                                "Installation date;Device status (str);Device status (code);"
                                "Device ID\r\n";
// Header of the current-user query: seven text fields followed by four yes/no flags.
const QByteArray whoHeader = "AUM ID;Last name;First name;Fathers name;Login;Successful logins;"
                             "Failed logins;Blocked flag;Administrator;Change password "
                             "permission;Autologon enabled\r\n";
const QString head = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><!DOCTYPE html PUBLIC "
                     "\"-//W3C//DTD XHTML 1.0 Strict//EN\" \"DTD/xhtml1-strict.dtd\"><html "
                     "xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">";
// The grey label/value table that the device, who and user documents open; the two blanks before
// width must match the documents byte for byte.
const QString rowsTable = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"  "
                          "width=\"100%\" bgcolor=\"#c0c0c0\"><tr>";

// Joins each top-level row's two columns as "parameter=value" so a whole table compares as one
// string list; child items are not visited.
QStringList tableRows(QTreeWidget* table) {
    QStringList rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        rows << table->topLevelItem(i)->text(0) + '=' + table->topLevelItem(i)->text(1);
    return rows;
}

// A short value as the documents print it: inside pre, with one blank on each side, so plain("")
// is a pre block holding two blanks.
QString plain(const QString& value) {
    return "<pre> " + value + " </pre>";
}

// The form used for values that may be long, which lets the pre block wrap.
QString wrapping(const QString& value) {
    return "<pre style='white-space:pre-wrap'> " + value + " </pre>";
}

// A caption as its own paragraph ending in a colon, which is why the printed PDF reads "Caption:
// value".
QString label(const QString& text) {
    return "<p>" + text + ":</p>";
}

// Twelve fields in UserInfo's order; the user page's ten rows show all but the first two (the
// empty string and "7"), and only the login changes between calls.
UserInfo sampleUser(const QString& login) {
    return {"",         "7",   "0C.44", "03/09/2019", "Ivanova", "Olga",
            "Petrovna", login, "User",  "60",         "300",     "365"};
}

} // namespace

class PropertyPagesTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    // Eight fields give seven rows: the status code (4B) has no row, and only the status text is
    // shown as the device status.
    void theDevicePageShowsSevenRowsAndPrintsThem() {
        // The status text is CSV-quoted and holds < and &: the table shows it unquoted as typed,
        // the document escapes it, and the PDF reads it back as typed.
        fake_->setOutput({"-p", "-d"},
                         deviceHeader +
                             "1042;14:30;12/03/2019;09:15;02/09/2019;\"A<B & C\";4B;A0.A1\r\n");
        // Set up before the load, so a box raised while loading would show in messages(), which
        // must stay empty here.
        ScriptedDialogs dialogs;
        TpmDeviceWidget page(*loadDeviceInfo());
        QCOMPARE(tableRows(page.table()),
                 QStringList({"Device serial number=1042", "Device production time=14:30",
                              "Device production date=12/03/2019", "Device installation time=09:15",
                              "Device installation date=02/09/2019", "Device status=A<B & C",
                              "Device ID=A0.A1"}));
        QCOMPARE(page.table()->headerItem()->text(0), QString("Parameter"));
        QCOMPARE(page.table()->headerItem()->text(1), QString("Value"));
        // The table is flat, so no expand decoration is drawn at the left of the rows.
        QVERIFY(!page.table()->rootIsDecorated());
        QVERIFY(dialogs.messages().isEmpty());
        // Compared in full: the serial number, status and ID use the wrapping form, times and
        // dates the plain one, and the status text appears HTML-escaped.
        QCOMPARE(page.document(),
                 head + "<head></head><body><h1 class=\"title\">Device information<br /></h1>" +
                     rowsTable + label("Device serial number") + wrapping("1042") +
                     label("Device production time") + plain("14:30") +
                     label("Device production date") + plain("12/03/2019") +
                     label("Device installation time") + plain("09:15") +
                     label("Device installation date") + plain("02/09/2019") +
                     label("Device status") + wrapping("A&lt;B &amp; C") + label("Device ID") +
                     wrapping("A0.A1") + "</tr></table></body></html>");
        PrintedPdf pdf;
        page.print(pdf.printer());
        // pdftotext folds the lines, so consecutive fields read as one blank-separated sentence.
        QVERIFY(pdf.text().contains("Device status: A<B & C Device ID: A0.A1"));
    }

    void aFailedDeviceQueryShowsTheBoxAndAnEmptyTableAndKeepsTheWidths() {
        // An error line in place of the header still yields seven rows, all with empty values.
        fake_->setOutput({"-p", "-d"}, "Error: failed to read device identification "
                                       "information (0xE0000105).\r\n");
        // A saved width for the first column; the page narrows that column and is destroyed, yet
        // the stored value must stay 210 and no key for the second column may appear.
        viewerSettings()->setValue("_treeDataDevice_0", 210);
        ScriptedDialogs dialogs;
        // The answer is queued before the load, because the box is raised inside the page's
        // constructor.
        dialogs.answerMessage(QMessageBox::Ok);
        {
            TpmDeviceWidget page(*loadDeviceInfo());
            QCOMPARE(page.table()->topLevelItemCount(), 7);
            QCOMPARE(page.table()->topLevelItem(6)->text(1), QString());
            page.table()->setColumnWidth(0, 33);
        }
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).icon, QMessageBox::Critical);
        QCOMPARE(dialogs.messages().at(0).title, QString("ZURUZ service information"));
        QCOMPARE(dialogs.messages().at(0).text,
                 QString("Error: failed to read device identification information "
                         "(0xE0000105).\r\n"));
        // No button is marked default in the error box.
        QCOMPARE(dialogs.messages().at(0).defaultButton, QMessageBox::NoButton);
        QCOMPARE(viewerSettings()->value("_treeDataDevice_0").toInt(), 210);
        QVERIFY(!viewerSettings()->contains("_treeDataDevice_1"));
    }

    // Each row gives the four flag fields and the expected box states: a flag is checked when it
    // reads yes in any letter case, a trailing blank is ignored and an empty field stays
    // unchecked.
    void flagBoxesFollowTheWordForYes_data() {
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QList<bool>>("checked");
        QTest::newRow("upper and lower case")
            << QByteArray("YES;yes;NO;") << QList<bool>{true, true, false, false};
        QTest::newRow("mixed") << QByteArray("Yes;no;YES;yes ")
                               << QList<bool>{true, false, true, true};
    }
    void flagBoxesFollowTheWordForYes() {
        QFETCH(QByteArray, flags);
        QFETCH(QList<bool>, checked);
        fake_->setOutput({"-p", "-w"}, whoHeader + "0C.3A;Kornilov;Anton;Ilyich;akornilov;27;2;" +
                                           flags + "\r\n");
        TpmWhoWidget page(*loadWhoInfo());
        QList<bool> shown;
        for (QCheckBox* box : page.flagBoxes())
            shown << box->isChecked();
        QCOMPARE(shown, checked);
        // Only the seven text fields become rows and the four flags appear only as boxes; row 4
        // holds the login.
        QCOMPARE(page.table()->topLevelItemCount(), 7);
        QCOMPARE(page.table()->topLevelItem(4)->text(1), QString("akornilov"));
    }

    // Clicking a box must not change it while it stays enabled: the boxes show the flags but
    // cannot edit them.
    void clickingAFlagBoxLeavesItAsItWas() {
        fake_->setOutput({"-p", "-w"},
                         whoHeader +
                             "0C.3A;Kornilov;Anton;Ilyich;akornilov;27;2;NO;YES;NO;YES\r\n");
        TpmWhoWidget page(*loadWhoInfo());
        // Shown so that the boxes get a real size and receive the mouse clicks.
        page.show();
        for (QCheckBox* box : page.flagBoxes()) {
            const bool before = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            QCOMPARE(box->isChecked(), before);
            QVERIFY(box->isEnabled());
        }
    }

    void theWhoDocumentSpellsTheFlags() {
        // Flags YES, NO, empty and yes are expected in the document as yes, no, no, yes: lower
        // case, with an empty flag spelled no.
        fake_->setOutput({"-p", "-w"},
                         whoHeader + "0C.3A;Kornilov;Anton;Ilyich;akornilov;27;2;YES;NO;;yes\r\n");
        TpmWhoWidget page(*loadWhoInfo());
        const QString document = page.document();
        QVERIFY(document.contains(label("Blocked flag") + plain("yes") + label("Administrator") +
                                  plain("no") + label("Change password permission") + plain("no") +
                                  label("Autologon enabled") + plain("yes") + "</tr>"));
        QVERIFY(document.contains("<h1 class=\"title\">Who<br /></h1>" + rowsTable +
                                  label("AUM ID") + wrapping("0C.3A") + label("Last name") +
                                  plain("Kornilov")));
    }

    // After an error the page gets no layout, yet its document still has all eleven captions: the
    // four flags printed as no and the seven text fields empty.
    void aFailedCurrentUserQueryLeavesAnEmptyPageThatStillPrints() {
        fake_->setOutput({"-p", "-w"}, "Error: authentication required.\r\n");
        viewerSettings()->setValue("_treeDataWho_1", 99);
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        PrintedPdf pdf;
        {
            TpmWhoWidget page(*loadWhoInfo());
            QCOMPARE(page.layout(), nullptr);
            QCOMPARE(dialogs.messages().size(), 1);
            QCOMPARE(dialogs.messages().at(0).text, QString("Error: authentication required.\r\n"));
            const QString document = page.document();
            QCOMPARE(document.count("<p>"), 11);
            QCOMPARE(document.count(plain("no")), 4);
            // Seven empty values in either form, one for each text field; together with the four
            // flags this accounts for all eleven captions.
            QCOMPARE(document.count(plain("")) + document.count(wrapping("")), 7);
            // Printed while the page still exists; the PDF is read after the page is gone.
            page.print(pdf.printer());
        }
        QVERIFY(pdf.text().contains("Autologon enabled: no"));
        // The saved width for the second column survives, and none is written for the first.
        QCOMPARE(viewerSettings()->value("_treeDataWho_1").toInt(), 99);
        QVERIFY(!viewerSettings()->contains("_treeDataWho_0"));
    }

    void theKeyInfoIsAskedOnceMoreAfterAFailure() {
        // The first -k run fails to start and later runs return the check text; the page reads
        // once more, shows that text without a box and leaves two runs.
        fake_->setOutputOfRun(1, {"-k"}, QByteArray(), "Error while starting icinfo");
        fake_->setOutput({"-k"}, "Checking connected AUM ... Error: AUM wasn't connected.\r\n");
        ScriptedDialogs dialogs;
        TpmKeyInfoWidget page(TpmKeyInfoWidget::read());
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(page.textView()->toPlainText().trimmed(),
                 QString("Checking connected AUM ... Error: AUM wasn't connected."));
        QVERIFY(page.textView()->isReadOnly());
        QCOMPARE(fake_->runs().size(), 2);
        // Unlike the table pages, the grey table here opens before the title, with a single blank
        // before width, and the text keeps its CRLF inside the wrapping block.
        QCOMPARE(page.document(),
                 head +
                     "<head></head><body><table border=\"0\" cellpadding=\"0\" "
                     "cellspacing=\"0\" width=\"100%\" bgcolor=\"#c0c0c0\"><tr><h1 "
                     "class=\"title\">Key info<br /></h1>" +
                     wrapping("Checking connected AUM ... Error: AUM wasn't connected.\r\n") +
                     "</tr></table></body></html>");
    }

    void aSecondKeyInfoFailureShowsTheBox() {
        // Every -k run fails, so after the second attempt the error is shown in one box and the
        // page has no layout.
        fake_->setOutput({"-k"}, QByteArray(), "boom");
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        TpmKeyInfoWidget page(TpmKeyInfoWidget::read());
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).text, QString("boom"));
        QCOMPARE(page.layout(), nullptr);
        QCOMPARE(fake_->runs().size(), 2);
    }

    void theUserPageShowsTenRowsAndNoPassword() {
        // The login holds < and >, to check that the title escapes it and that the PDF shows it as
        // typed.
        const UserInfo user = sampleUser("o<lga>");
        TpmUserWidget page(&user);
        QCOMPARE(tableRows(page.table()),
                 QStringList({"AUM ID=0C.44", "Initialization Date=03/09/2019", "Last name=Ivanova",
                              "First name=Olga", "Fathers name=Petrovna", "Login=o<lga>",
                              "User role=User", "Password expiry (days)=60",
                              "Password expiry (count)=300", "IK expiry (days)=365"}));
        QVERIFY(page.document().startsWith(
            head + "<head></head><body><h1 class=\"title\">User \"o&lt;lga&gt;\"<br /></h1>" +
            rowsTable + label("AUM ID") + plain("0C.44")));
        // The expiry captions contain the word followed by a blank; the check looks for it
        // directly followed by a tag, as a bare password field would be.
        QVERIFY(!page.document().contains("assword<"));
        // A user page is built from the struct alone and never runs the tool.
        QCOMPARE(fake_->runs().size(), 0);
        PrintedPdf pdf;
        page.print(pdf.printer());
        QVERIFY(pdf.text().contains("User \"o<lga>\""));
    }

    void theUsersPagePrintsEveryUserAndReportsItsError() {
        // The error ends in a bare CR; the box must show it as given, while the table still lists
        // all three users.
        UsersInfo users{"Error: device IO error.\r",
                        {sampleUser("olga"), sampleUser("ivan"), sampleUser("a&b")}};
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        TpmUsersWidget page(&users);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).text, QString("Error: device IO error.\r"));
        const QString document = page.document();
        QVERIFY(document.startsWith(
            head + "<h1 class=\"title\">Users<br /></h1><body><table border = \"1\" "
                   "class=\"standart\" cellspacing=\"1\"  width=\"100%\" ><tr "
                   "bgcolor=\"#c0c0c0\"><td align=\"center\">AUM ID</td>"));
        // Header cells and the header row carry attributes and are not counted: the three bare
        // rows are the three users, and their 30 cells are ten per user.
        QCOMPARE(document.count("<tr>"), 3);
        QCOMPARE(document.count("<td>"), 30);
        // An ampersand in a login is escaped in the cell and read back as typed from the PDF.
        QVERIFY(document.contains("<td>a&amp;b</td>"));
        QVERIFY(document.endsWith("</tr></table></body></html>"));
        PrintedPdf pdf;
        page.print(pdf.printer());
        QVERIFY(pdf.text().contains("a&b"));
    }

    // A width set on one user page is stored when that page is destroyed and applied to the next
    // page of the same kind.
    void treePagesKeepTheirWidthsFromOnePageToTheNext() {
        const UserInfo user = sampleUser("olga");
        {
            TpmUserWidget page(&user);
            page.table()->setColumnWidth(0, 177);
        }
        TpmUserWidget page(&user);
        QCOMPARE(page.table()->columnWidth(0), 177);
    }
};

TAVREL_GUI_TEST_MAIN(PropertyPagesTest)
#include "property_pages_test.moc"
