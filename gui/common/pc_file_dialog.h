// Qt's file dialog as the programs open it on the PC: in the Windows folder the request names
// (drive C:'s root when it names none) and with the PC's drives in the side bar.
#ifndef PC_FILE_DIALOG_H
#define PC_FILE_DIALOG_H

#include "dialogs.h"

#include <QStringList>

class QWidget;

class QFileDialog;

// Sets the dialog up for the request: its kind, filter, folder (and file) and side bar.
void preparePcFileDialog(QFileDialog& dialog, const dialogs::FileRequest& request);

// Runs the dialog; what was chosen, none when cancelled.
dialogs::FileChoice runPcFileDialog(QWidget* parent, const dialogs::FileRequest& request);

// The choice that these host files make: on the PC's drives, or outside them.
dialogs::FileChoice choiceOfHostFiles(const QStringList& hostFiles);

// The roots of the PC's drives, in drive-letter order, as Windows paths ("C:\").
QStringList pcDriveRoots();

#endif
