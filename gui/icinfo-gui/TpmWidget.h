// The base of every page the viewer shows beside its navigation tree.
#ifndef ICINFO_GUI_TPM_WIDGET_H
#define ICINFO_GUI_TPM_WIDGET_H

#include <QWidget>

class QPrinter;

class TpmWidget : public QWidget {
public:
    // The page as a plain widget.
    virtual QWidget* pageWidget() = 0;
    // Reads the page's data again.
    virtual void refresh() = 0;
    // Prints the page on a printer the caller has set up.
    virtual void print(QPrinter* printer) = 0;
};

#endif
