// The print documents of the viewer: XHTML texts that QTextDocument renders onto the printer.
// Every text placed into a document is escaped, so a value holding markup prints as it reads.
#ifndef ICINFO_GUI_LOG_TABLE_HTML_H
#define ICINFO_GUI_LOG_TABLE_HTML_H

#include <QString>
#include <QStringList>

class QPrinter;

// The XML declaration, the document type and the start tag of the root element.
QString documentHead();

// Text as it goes into a document.
QString xhtmlText(const QString& text);

// Renders a document onto the printer.
void printDocument(const QString& html, QPrinter* printer);

// A document of one table: a title, a header row and data rows.
class LogTableHtml {
public:
    LogTableHtml(const QString& title, const QStringList& columns);

    void addRow(const QStringList& values);
    // The whole document, closed.
    QString finished() const;

private:
    QString html_;
};

#endif
