/*
 * Each mapping converts the text to bytes (toAnsi or QFile::encodeName), lets host_path or
 * windows_path map them, then decodes the result.
 */
#include "host_file.h"

#include "ansi_text.h"

#include <QFile>

#include <host_path.h>

QString hostFile(const QString& windowsPath) {
    return QFile::decodeName(
        QByteArray::fromStdString(host_path(toAnsi(windowsPath).toStdString())));
}

QString windowsFile(const QString& hostPath) {
    return fromAnsi(
        QByteArray::fromStdString(windows_path(QFile::encodeName(hostPath).toStdString())));
}
