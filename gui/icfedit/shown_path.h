// The editor keeps a local path as its mount point, a backslash and the path inside the volume
// ("C:\\\\dir\\name" for C:\dir\name): the form the marks and the list's records are matched in.
#ifndef ICFEDIT_SHOWN_PATH_H
#define ICFEDIT_SHOWN_PATH_H

#include <QString>

// The path as the user reads and writes it: each backslash pair collapsed into one.
QString shownPath(QString localPath);

#endif
