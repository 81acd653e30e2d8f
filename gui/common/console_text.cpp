/*
 * Turns the console tools' bytes into text. consoleCodec picks the tools' code page from the PC's
 * version. consoleText drops everything from the first NUL byte on and then decodes the rest. When
 * CodePageTable::of accepts the codec, decoding is a table look-up a byte; for every other codec
 * it is the codec's own call. There are two tables, one for each console code page, each built on
 * first use and kept for the process's life. isSuccessReply tests lower-cased prefixes of a reply.
 */
#include "console_text.h"

#include <QTextCodec>

#include <windows.h>

namespace {

// The IANA numbers of the console's code pages.
constexpr int ibm866 = 2086;
constexpr int windows1251 = 2251;

} // namespace

QTextCodec* consoleCodec() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // When GetVersionExA fails, beforeVista is false, so windows-1251 is chosen.
    const bool beforeVista = GetVersionExA(&version) && version.dwMajorVersion < 6;
    return QTextCodec::codecForName(beforeVista ? "IBM866" : "windows-1251");
}

std::string_view bytesBeforeNul(const QByteArray& bytes) {
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // With no NUL byte, find gives npos, and substr(0, npos) keeps every byte.
    return all.substr(0, all.find('\0'));
}

QByteArray cutAtNul(const QByteArray& bytes) {
    const std::string_view text = bytesBeforeNul(bytes);
    // With no NUL byte, the same QByteArray is handed back instead of one built from the view.
    return text.size() == static_cast<std::size_t>(bytes.size())
               ? bytes
               : QByteArray(text.data(), static_cast<int>(text.size()));
}

QString consoleText(const QByteArray& bytes, QTextCodec* codec) {
    const std::string_view text = bytesBeforeNul(bytes);
    if (const CodePageTable* table = CodePageTable::of(codec)) {
        QString decoded;
        table->decode(text, decoded);
        return decoded;
    }
    // Other codecs end here, and so does a console code page whose table failed the single-byte
    // test.
    return codec->toUnicode(text.data(), static_cast<int>(text.size()));
}

CodePageTable::CodePageTable(QTextCodec* codec) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const QString character = codec->toUnicode(&c, 1);
        // A byte that decodes to nothing stores a null QChar; its empty result also clears
        // singleBytes_.
        const QChar first = character.isEmpty() ? QChar() : character.at(0);
        // A byte passes only when it gives '\n' exactly if it is 0x0A, and '\r' exactly if it is
        // 0x0D; another byte decoding to '\n' fails the test.
        const bool ownLineEnds = (first == QLatin1Char('\n')) == (c == '\n') &&
                                 (first == QLatin1Char('\r')) == (c == '\r');
        if (character.size() != 1 || !ownLineEnds)
            singleBytes_ = false;
        characters_[static_cast<std::size_t>(byte)] = first;
    }
}

const CodePageTable* CodePageTable::of(QTextCodec* codec) {
    // A null codec gets 0, which matches neither code page, so it has no table.
    const int mib = codec ? codec->mibEnum() : 0;
    if (mib == ibm866) {
        static const CodePageTable table(codec);
        return table.singleBytes_ ? &table : nullptr;
    }
    if (mib == windows1251) {
        static const CodePageTable table(codec);
        return table.singleBytes_ ? &table : nullptr;
    }
    return nullptr;
}

void CodePageTable::decode(std::string_view bytes, QString& text) const {
    // Each byte gives exactly one QChar, so the byte count is the text's length; an empty view
    // leaves an empty text.
    text.resize(static_cast<int>(bytes.size()));
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = characters_[static_cast<unsigned char>(c)];
}

QStringList successReplyWords() {
    return {QStringLiteral("success"), QStringLiteral("успех")};
}

bool isSuccessReply(const QString& reply, const QStringList& words) {
    // Only the reply is lower-cased, so the words must already be lower-case. For example,
    // "Success: done" matches "success". An empty word list matches nothing.
    const QString lower = reply.toLower();
    for (const QString& word : words)
        if (lower.startsWith(word))
            return true;
    return false;
}
