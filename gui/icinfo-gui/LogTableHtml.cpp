/*
 * Builds the viewer's print documents as XHTML strings. documentHead opens each document, and
 * xhtmlText escapes every text that goes in. LogTableHtml appends a title, a header row and data
 * rows to one growing string, and finished closes it. printDocument renders any such string
 * through QTextDocument.
 */
#include "LogTableHtml.h"

#include <QPrinter>
#include <QTextDocument>

QString documentHead() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"
                          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                          "\"DTD/xhtml1-strict.dtd\">"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" "
                          "lang=\"en\">");
}

QString xhtmlText(const QString& text) {
    QString escaped = text;
    // The ampersand is replaced first; replaced later, it would turn the &lt; and &gt; just
    // written into &amp;lt; and &amp;gt;.
    return escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

void printDocument(const QString& html, QPrinter* printer) {
    QTextDocument document;
    document.setHtml(html);
    document.print(printer);
}

LogTableHtml::LogTableHtml(const QString& title, const QStringList& columns)
    : html_(documentHead()) {
    html_ += QStringLiteral("<h1 class=\"title\">%1<br />").arg(xhtmlText(title));
    html_ += QLatin1String("</h1><body>");
    html_ += QLatin1String(
        "<table border = \"1\" class=\"standart\" cellspacing=\"1\"  width=\"100%\" >");
    html_ += QLatin1String("<tr bgcolor=\"#c0c0c0\">");
    for (const QString& column : columns)
        html_ += QStringLiteral("<td align=\"center\">%1</td>").arg(xhtmlText(column));
    html_ += QLatin1String("</tr>");
}

void LogTableHtml::addRow(const QStringList& values) {
    html_ += QLatin1String("<tr>");
    for (const QString& value : values)
        html_ += QStringLiteral("<td>%1</td>").arg(xhtmlText(value));
    html_ += QLatin1String("</tr>");
}

// Const and not appending: each call returns a fresh closed copy, so rows may still be added after
// it.
QString LogTableHtml::finished() const {
    return html_ + QLatin1String("</table></body></html>");
}
