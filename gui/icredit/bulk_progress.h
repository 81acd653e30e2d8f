// The progress of one operation over many entries, modal over the window and repainted after each
// entry. Its Cancel button only hides it: an operation half done would leave the list half
// changed.
#ifndef ICREDIT_BULK_PROGRESS_H
#define ICREDIT_BULK_PROGRESS_H

#include "dialogs.h"

class BulkProgress : public dialogs::Progress {
public:
    BulkProgress(QWidget* parent, int maximum);
};

#endif
