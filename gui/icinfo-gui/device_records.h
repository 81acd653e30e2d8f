// What the viewer reads of the card, as texts. The first field of each record, error, is the text
// to show when the query failed; empty means success.
#ifndef ICINFO_GUI_DEVICE_RECORDS_H
#define ICINFO_GUI_DEVICE_RECORDS_H

#include <QList>
#include <QString>

// The report of the attached AUM's check, whole.
struct KeyInfo {
    QString error;
    QString text;
};

// The card's identification; statusCode "4B" is a card that keeps a user database.
struct DeviceInfo {
    QString error;
    QString serialNumber;
    QString productionTime;
    QString productionDate;
    QString installationTime;
    QString installationDate;
    QString statusText;
    QString statusCode;
    QString deviceId;
};

// The user the card has authenticated; the four flags hold icinfo's yes/no words.
struct WhoInfo {
    QString error;
    QString aumId;
    QString lastName;
    QString firstName;
    QString fathersName;
    QString login;
    QString successfulLogins;
    QString failedLogins;
    QString blockedFlag;
    QString administrator;
    QString changePasswordPermission;
    QString autologonEnabled;
};

// One record of the card's user database. It never holds the user's password.
struct UserInfo {
    QString error;
    QString recordNumber;
    QString aumId;
    QString initializationDate;
    QString lastName;
    QString firstName;
    QString fathersName;
    QString login;
    QString userRole;
    QString passwordExpiryDays;
    QString passwordExpiryCount;
    QString ikExpiryDays;
};

// The user database's used records; error is what ended the paging early.
struct UsersInfo {
    QString error;
    QList<UserInfo> users;
};

#endif
