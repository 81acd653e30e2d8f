/*
 * Prints into a PDF in a temporary directory and reads its text back with pdftotext, so tests
 * check what a printout actually shows.
 */
#include "printed_pdf.h"

#include <QFileInfo>
#include <QProcess>

PrintedPdf::PrintedPdf() : printer_(QPrinter::ScreenResolution) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(dir_.filePath("printed.pdf"));
}

bool PrintedPdf::exists() const {
    return QFileInfo(printer_.outputFileName()).size() > 0;
}

QString PrintedPdf::text() const {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-raw", "-enc", "UTF-8", printer_.outputFileName(), "-"});
    // A pdftotext run that has not ended within 60 seconds yields an empty string.
    if (!pdftotext.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

QString PrintedPdf::compactText() const {
    return text().remove(QLatin1Char(' '));
}
