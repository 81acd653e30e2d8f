// One value of a registry key as the values pane shows it: its name, type and data bytes, and
// the text of the data.
#ifndef ICREDIT_REGISTRY_VALUE_H
#define ICREDIT_REGISTRY_VALUE_H

#include <QByteArray>
#include <QString>

class RegistryValue {
public:
    // Copies size bytes of data.
    RegistryValue(const QString& name, int type, const char* data, int size);

    // The type's name ("REG_SZ", ...), or the translated "Unknown type".
    QString typeName() const;
    // The data as text, by type; data shorter than its type's width is shown as its bytes in
    // hexadecimal, and no byte beyond the data is read.
    QString toString() const;
    // The zero-terminated ANSI text with its environment-variable references expanded; empty
    // when the expansion fails or does not fit 32767 bytes.
    static QString expandEnvironment(const QByteArray& text);

    QString name; // empty: the key's unnamed (default) value
    int type;
    QByteArray data; // as the registry gave it, strings with their terminating zeros
};

#endif
