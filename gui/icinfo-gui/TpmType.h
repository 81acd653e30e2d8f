// The nodes behind the navigation tree: each names itself and gives the page it shows. The two
// log nodes keep their pages; the others make a new page on every call.
#ifndef ICINFO_GUI_TPM_TYPE_H
#define ICINFO_GUI_TPM_TYPE_H

#include "device_records.h"

#include <QString>
#include <QTreeWidgetItem>

#include <memory>

class TpmIntLogWidget;
class TpmMainLogWidget;
class TpmWidget;

class TpmType {
public:
    virtual ~TpmType();
    virtual QString name() const = 0;
    virtual TpmWidget* widget() = 0;
    // Whether the node keeps its page (the page is then not the caller's to destroy).
    virtual bool keepsPage() const { return false; }
    // Ends the loading its page does in the background, for good: the window is going.
    virtual void stop() {}
};

class TpmMainLog : public TpmType {
public:
    // The main log of total records.
    explicit TpmMainLog(int total);
    ~TpmMainLog() override;
    QString name() const override;
    TpmWidget* widget() override;
    bool keepsPage() const override { return true; }
    void stop() override;

private:
    std::unique_ptr<TpmMainLogWidget> page_;
};

class TpmIntLog : public TpmType {
public:
    // The integrity log of total records.
    explicit TpmIntLog(int total);
    ~TpmIntLog() override;
    QString name() const override;
    TpmWidget* widget() override;
    bool keepsPage() const override { return true; }
    void stop() override;

private:
    std::unique_ptr<TpmIntLogWidget> page_;
};

class TpmWho : public TpmType {
public:
    QString name() const override;
    TpmWidget* widget() override;
};

class TpmKeyInfo : public TpmType {
public:
    QString name() const override;
    TpmWidget* widget() override;
};

class TpmDevice : public TpmType {
public:
    QString name() const override;
    TpmWidget* widget() override;
};

class TpmUsers : public TpmType {
public:
    explicit TpmUsers(std::unique_ptr<UsersInfo> users);
    ~TpmUsers() override;
    QString name() const override;
    TpmWidget* widget() override;
    const UsersInfo& users() const { return *users_; }

private:
    std::unique_ptr<UsersInfo> users_;
};

class TpmUser : public TpmType {
public:
    // The user belongs to its parent node's UsersInfo.
    explicit TpmUser(const UserInfo* user) : user_(user) {}
    QString name() const override;
    TpmWidget* widget() override;

private:
    const UserInfo* user_;
};

// A navigation tree item; it owns its node.
class TpmTreeWidgetItem : public QTreeWidgetItem {
public:
    explicit TpmTreeWidgetItem(std::unique_ptr<TpmType> node);
    TpmType* node() const { return node_.get(); }

private:
    std::unique_ptr<TpmType> node_;
};

#endif
