/*
 * Builds the property pages' print documents from a title and labelled rows. Each public builder
 * escapes its title itself and passes the result to rowsDocument as ready markup. rowsDocument
 * escapes each label and value as it writes them. keyInfoDocument instead places its heading and
 * whole text inside one table.
 */
#include "PropertyPageHtml.h"

#include "LogTableHtml.h"

namespace {

const char rowsTable[] = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"  width=\"100%\" "
                         "bgcolor=\"#c0c0c0\">";
const char reportTable[] = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" "
                           "bgcolor=\"#c0c0c0\">";

QString heading(const QString& text) {
    return QStringLiteral("<h1 class=\"title\">%1<br /></h1>").arg(text);
}

// Both forms pad the value with a space on each side. pre-wrap keeps the value's line breaks and
// spaces but lets long lines wrap; plain pre keeps each line whole.
QString valueElement(const QString& value, bool wraps) {
    return (wraps ? QStringLiteral("<pre style='white-space:pre-wrap'> %1 </pre>")
                  : QStringLiteral("<pre> %1 </pre>"))
        .arg(xhtmlText(value));
}

const char ending[] = "</tr></table></body></html>";

} // namespace

QString PropertyPageHtml::document(const QString& title, const QList<PropertyRow>& rows) {
    return rowsDocument(xhtmlText(title), rows);
}

QString PropertyPageHtml::userDocument(const QString& title, const QString& login,
                                       const QList<PropertyRow>& rows) {
    // Title and login are escaped apart and quoted after: for example, User and a<b give User
    // "a&lt;b".
    return rowsDocument(QStringLiteral("%1 \"%2\"").arg(xhtmlText(title), xhtmlText(login)), rows);
}

QString PropertyPageHtml::rowsDocument(const QString& headingText, const QList<PropertyRow>& rows) {
    QString html = documentHead() + QLatin1String("<head></head><body>") + heading(headingText) +
                   QLatin1String(rowsTable) + QLatin1String("<tr>");
    for (const PropertyRow& row : rows)
        html += QStringLiteral("<p>%1</p>").arg(xhtmlText(row.label + QLatin1Char(':'))) +
                valueElement(row.value, row.wraps);
    return html + QLatin1String(ending);
}

QString PropertyPageHtml::keyInfoDocument(const QString& title, const QString& text) {
    return documentHead() + QLatin1String("<head></head><body>") + QLatin1String(reportTable) +
           QLatin1String("<tr>") + heading(xhtmlText(title)) + valueElement(text, true) +
           QLatin1String(ending);
}
