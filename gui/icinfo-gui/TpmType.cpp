#include "TpmType.h"

#include "TpmDeviceWidget.h"
#include "TpmIntLogWidget.h"
#include "TpmKeyInfoWidget.h"
#include "TpmLogTreeModel.h"
#include "TpmMainLogWidget.h"
#include "TpmUserWidget.h"
#include "TpmUsersWidget.h"
#include "TpmWhoWidget.h"

#include <QApplication>
#include <QObject>

TpmType::~TpmType() = default;

TpmMainLog::TpmMainLog(int total) : page_(std::make_unique<TpmMainLogWidget>(total)) {}

TpmMainLog::~TpmMainLog() = default;

QString TpmMainLog::name() const {
    return QObject::tr("Main device log");
}

TpmWidget* TpmMainLog::widget() {
    return page_.get();
}

void TpmMainLog::stop() {
    page_->model()->reader()->stop();
}

TpmIntLog::TpmIntLog(int total) : page_(std::make_unique<TpmIntLogWidget>(total)) {}

TpmIntLog::~TpmIntLog() = default;

QString TpmIntLog::name() const {
    return QObject::tr("Integrity control device log");
}

TpmWidget* TpmIntLog::widget() {
    return page_.get();
}

void TpmIntLog::stop() {
    page_->model()->reader()->stop();
}

QString TpmWho::name() const {
    return QObject::tr("Who");
}

TpmWidget* TpmWho::widget() {
    return new TpmWhoWidget;
}

QString TpmKeyInfo::name() const {
    return QObject::tr("Key info");
}

TpmWidget* TpmKeyInfo::widget() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* page = new TpmKeyInfoWidget;
    QApplication::restoreOverrideCursor();
    return page;
}

QString TpmDevice::name() const {
    return QObject::tr("Device information");
}

TpmWidget* TpmDevice::widget() {
    return new TpmDeviceWidget;
}

TpmUsers::TpmUsers(std::unique_ptr<UsersInfo> users) : users_(std::move(users)) {}

TpmUsers::~TpmUsers() = default;

QString TpmUsers::name() const {
    return QObject::tr("Users");
}

TpmWidget* TpmUsers::widget() {
    return new TpmUsersWidget(users_.get());
}

QString TpmUser::name() const {
    return user_->login;
}

TpmWidget* TpmUser::widget() {
    return new TpmUserWidget(user_);
}

TpmTreeWidgetItem::TpmTreeWidgetItem(std::unique_ptr<TpmType> node)
    : QTreeWidgetItem(0), node_(std::move(node)) {
    setText(0, node_->name());
}
