/*
 * Gives the navigation nodes their names and page makers. The log nodes build their page, with its
 * loader, once when the node is made; readPage hands back that same page, and stop stops its
 * reader. The card nodes run their query inside readPage and capture the result by value in the
 * maker, which then builds a new widget in the GUI thread. The user nodes build their pages from
 * data the node already holds.
 */
#include "TpmType.h"

#include "TpmDeviceWidget.h"
#include "TpmIntLogWidget.h"
#include "TpmKeyInfoWidget.h"
#include "TpmLogTreeModel.h"
#include "TpmMainLogWidget.h"
#include "TpmUserWidget.h"
#include "TpmUsersWidget.h"
#include "TpmWhoWidget.h"
#include "device_loaders.h"

#include <QObject>

TpmType::~TpmType() = default;

TpmMainLog::TpmMainLog(int total) : page_(std::make_unique<TpmMainLogWidget>(total)) {}

TpmMainLog::~TpmMainLog() = default;

QString TpmMainLog::name() const {
    return QObject::tr("Main device log");
}

PageMaker TpmMainLog::readPage(const std::atomic<bool>&) const {
    return [page = page_.get()] { return page; };
}

void TpmMainLog::stop() {
    page_->model()->reader()->stop();
}

TpmIntLog::TpmIntLog(int total) : page_(std::make_unique<TpmIntLogWidget>(total)) {}

TpmIntLog::~TpmIntLog() = default;

QString TpmIntLog::name() const {
    return QObject::tr("Integrity control device log");
}

PageMaker TpmIntLog::readPage(const std::atomic<bool>&) const {
    return [page = page_.get()] { return page; };
}

void TpmIntLog::stop() {
    page_->model()->reader()->stop();
}

QString TpmWho::name() const {
    return QObject::tr("Who");
}

PageMaker TpmWho::readPage(const std::atomic<bool>& cancel) const {
    // The query result is copied into the maker, so the page does not depend on the loaded object
    // lasting.
    return [record = *loadWhoInfo(&cancel)] { return new TpmWhoWidget(record); };
}

QString TpmKeyInfo::name() const {
    return QObject::tr("Key info");
}

PageMaker TpmKeyInfo::readPage(const std::atomic<bool>& cancel) const {
    return [record = TpmKeyInfoWidget::read(&cancel)] { return new TpmKeyInfoWidget(record); };
}

QString TpmDevice::name() const {
    return QObject::tr("Device information");
}

PageMaker TpmDevice::readPage(const std::atomic<bool>& cancel) const {
    return [record = *loadDeviceInfo(&cancel)] { return new TpmDeviceWidget(record); };
}

TpmUsers::TpmUsers(std::unique_ptr<UsersInfo> users) : users_(std::move(users)) {}

TpmUsers::~TpmUsers() = default;

QString TpmUsers::name() const {
    return QObject::tr("Users");
}

PageMaker TpmUsers::readPage(const std::atomic<bool>&) const {
    // The page gets a pointer into the node's own UsersInfo, not a copy.
    return [users = users_.get()] { return new TpmUsersWidget(users); };
}

QString TpmUser::name() const {
    return user_->login;
}

PageMaker TpmUser::readPage(const std::atomic<bool>&) const {
    return [user = user_] { return new TpmUserWidget(user); };
}

TpmTreeWidgetItem::TpmTreeWidgetItem(std::unique_ptr<TpmType> node)
    : QTreeWidgetItem(0), node_(std::move(node)) {
    // The item's single column shows the node's name, which is set when the item is made.
    setText(0, node_->name());
}
