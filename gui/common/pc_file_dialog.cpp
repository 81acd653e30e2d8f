/*
 * Sets up Qt's non-native file dialog in PC terms. The requested Windows folder is mapped to its
 * host folder, where the dialog opens, and the drives from GetLogicalDrives fill the side bar. The
 * host files the user picks are mapped back to Windows paths, and those outside every drive are
 * kept apart in the choice's outside list. preparePcFileDialog also serves a dialog the caller
 * runs itself; runPcFileDialog adds exec and the mapping back.
 */
#include "pc_file_dialog.h"

#include "host_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <windows.h>

namespace {

const QString defaultFolder = QStringLiteral("C:\\");

bool isAbsolute(const QString& windowsPath) {
    // Only a drive-letter path such as C:\lists counts as absolute; a name like a.fdb gets the
    // default folder in front, becoming C:\a.fdb.
    return windowsPath.size() >= 3 && windowsPath[1] == QLatin1Char(':') &&
           windowsPath[2] == QLatin1Char('\\');
}

// Opens in a folder, or in a file's folder with its name proposed; a bare name is proposed in
// the default folder, as a program started there would see it.
void placeAt(QFileDialog& dialog, const QString& windowsPath) {
    if (windowsPath.isEmpty()) {
        dialog.setDirectory(hostFile(defaultFolder));
        return;
    }
    const QString full = isAbsolute(windowsPath) ? windowsPath : defaultFolder + windowsPath;
    const PcFile<QFileInfo> target(full);
    // A path that does not exist is no folder, so the dialog opens in its parent folder and
    // proposes its name, as a save needs.
    if (target.isDir()) {
        dialog.setDirectory(target.filePath());
        return;
    }
    dialog.setDirectory(target.path());
    dialog.selectFile(target.fileName());
}

QList<QUrl> driveUrls() {
    QList<QUrl> urls;
    for (const QString& root : pcDriveRoots())
        urls << QUrl::fromLocalFile(hostFile(root));
    return urls;
}

void setKind(QFileDialog& dialog, dialogs::FileKind kind) {
    switch (kind) {
    case dialogs::FileKind::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case dialogs::FileKind::OpenMany:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case dialogs::FileKind::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    case dialogs::FileKind::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
}

} // namespace

QStringList pcDriveRoots() {
    QStringList roots;
    const DWORD drives = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        if (drives & (1u << bit))
            roots << QString(QChar('A' + bit)) + QStringLiteral(":\\");
    }
    return roots;
}

void preparePcFileDialog(QFileDialog& dialog, const dialogs::FileRequest& request) {
    dialog.setWindowTitle(request.caption);
    // Qt's own dialog, for the side bar holds the PC's drives, not the host's places.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setKind(dialog, request.kind);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    placeAt(dialog, request.directory);
    dialog.setSidebarUrls(driveUrls());
}

dialogs::FileChoice choiceOfHostFiles(const QStringList& hostFiles) {
    dialogs::FileChoice choice;
    for (const QString& file : hostFiles) {
        const QString windows = windowsFile(file);
        // windowsFile returns an empty path for a host file under none of the drives, so the file
        // is kept as outside.
        if (windows.isEmpty())
            choice.outside << file;
        else
            choice.files << windows;
    }
    return choice;
}

dialogs::FileChoice runPcFileDialog(QWidget* parent, const dialogs::FileRequest& request) {
    QFileDialog dialog(parent);
    preparePcFileDialog(dialog, request);
    // A cancelled dialog gives an empty choice, with neither files nor outside entries.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return choiceOfHostFiles(dialog.selectedFiles());
}
