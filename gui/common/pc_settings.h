// The settings of a GUI program live on the simulated PC it runs on, as a program keeps them in
// that PC's user profile: two PCs never share them, and a fresh PC starts with the defaults.
// Names are those of the Windows registry key they stand for (organisation and application,
// letter case aside, as in the registry).
#ifndef PC_SETTINGS_H
#define PC_SETTINGS_H

#include <QSettings>
#include <QString>

// The host file of an application's settings: the file
// %USERPROFILE%\AppData\Roaming\<organisation>\<application>.ini of the PC, its folder made
// when missing. Names that differ only in letter case name one file, as one registry key.
QString pcSettingsFile(const QString& organisation, const QString& application);

// Every later QSettings of the process that names no file of its own, Qt's (its file dialog's
// "QtProject") as well, keeps the user's settings in the PC user's folder
// %USERPROFILE%\AppData\Roaming rather than in the host user's configuration folder.
void keepUserSettingsOnPc();

// An application's settings in that file, in INI form.
class PcSettings : public QSettings {
public:
    PcSettings(const QString& organisation, const QString& application);
};

#endif
