// The print documents of the property pages: a heading and one labelled value a row.
#ifndef ICINFO_GUI_PROPERTY_PAGE_HTML_H
#define ICINFO_GUI_PROPERTY_PAGE_HTML_H

#include <QList>
#include <QString>

struct PropertyRow {
    QString label;
    QString value;
    // Long values wrap inside their element; the others keep one line.
    bool wraps;
};

class PropertyPageHtml {
public:
    // A document of labelled rows under the title.
    static QString document(const QString& title, const QList<PropertyRow>& rows);
    // A user's document: its title names the login in double quotes.
    static QString userDocument(const QString& title, const QString& login,
                                const QList<PropertyRow>& rows);
    // The key-info document: the title and the whole report in one wrapping element.
    static QString keyInfoDocument(const QString& title, const QString& text);

private:
    static QString rowsDocument(const QString& heading, const QList<PropertyRow>& rows);
};

#endif
