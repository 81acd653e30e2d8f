#include "tool_process.h"

#include "ansi_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCodec>

namespace {

// QProcess encodes the program, its arguments and its redirection files in the locale's codec
// when it starts the child. While one guard lives that codec is Latin-1, which gives every
// character below 256 back as that byte, so texts made of bytes leave as those bytes.
class ByteExactEncoding {
public:
    ByteExactEncoding() : previous_(QTextCodec::codecForLocale()) {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    }
    ~ByteExactEncoding() { QTextCodec::setCodecForLocale(previous_); }
    ByteExactEncoding(const ByteExactEncoding&) = delete;
    ByteExactEncoding& operator=(const ByteExactEncoding&) = delete;

private:
    QTextCodec* previous_;
};

QString asBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

} // namespace

QString toolBatchFile(const QString& tool) {
    const QString name = tool + QLatin1String(".bat");
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), name);
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

void startTool(QProcess& process, const QString& tool, const QStringList& arguments,
               const QString& standardErrorFile) {
    if (!standardErrorFile.isEmpty())
        process.setStandardErrorFile(asBytes(QFile::encodeName(standardErrorFile)),
                                     QIODevice::Truncate);
    const QString program = asBytes(QFile::encodeName(toolBatchFile(tool)));
    QStringList ansiArguments;
    for (const QString& argument : arguments)
        ansiArguments << asBytes(toAnsi(argument));
    const ByteExactEncoding encoding;
    process.start(program, ansiArguments, QIODevice::ReadWrite);
}
