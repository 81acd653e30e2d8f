/*
 * Collapses each non-overlapping backslash pair, so a run of three keeps two.
 */
#include "shown_path.h"

QString shownPath(QString localPath) {
    return localPath.replace("\\\\", "\\");
}
