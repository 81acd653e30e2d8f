// The translations a GUI program loads at its start.
#ifndef TRANSLATORS_H
#define TRANSLATORS_H

#include <QString>

#include <memory>

class QCoreApplication;
class QTranslator;

// Installs Qt's own translation ("qt_" and the locale's name) and then the program's
// (program, "_" and the locale's name), both from the program's folder, with Qt's fall-back from
// the full locale name to the language alone; the one installed last is searched first. A
// missing file leaves those texts in English.
void installTranslators(QCoreApplication& application, const QString& program);

// The translation name and the user's locale name from the program's folder, as installTranslators
// loads it, without installing it; none when the file is missing.
std::unique_ptr<QTranslator> loadedTranslator(const QString& name);

#endif
