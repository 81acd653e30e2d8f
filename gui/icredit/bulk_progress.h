// The progress of one operation over many entries, modal over the window and repainted after each
// entry. Its Cancel button only hides it: an operation half done would leave the list half
// changed.
#ifndef ICREDIT_BULK_PROGRESS_H
#define ICREDIT_BULK_PROGRESS_H

#include <QProgressDialog>

class BulkProgress {
public:
    BulkProgress(QWidget* parent, int maximum);
    void step();
    // Once closed it stays closed for the rest of the operation.
    void close();

private:
    QProgressDialog dialog_;
    bool closed_ = false;
};

#endif
