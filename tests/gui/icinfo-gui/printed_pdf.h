// Printing to a PDF file and reading its text back, as a person would read the paper.
#ifndef PRINTED_PDF_H
#define PRINTED_PDF_H

#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class PrintedPdf {
public:
    PrintedPdf();
    // A printer of screen resolution that writes the PDF file.
    QPrinter* printer() { return &printer_; }
    bool exists() const;
    // The file's text as pdftotext reads it, blanks and line breaks folded to single blanks.
    QString text() const;
    // The text without any white space: what table cells hold, whatever their width broke.
    QString compactText() const;

private:
    QTemporaryDir dir_;
    QPrinter printer_;
};

#endif
