// The nodes behind the navigation tree: each names itself and gives the page it shows. The two
// log nodes keep their pages; the others make a new page each time they are selected, three of
// them from what a query reads from the card just then.
#ifndef ICINFO_GUI_TPM_TYPE_H
#define ICINFO_GUI_TPM_TYPE_H

#include "device_records.h"

#include <QString>
#include <QTreeWidgetItem>

#include <atomic>
#include <functional>
#include <memory>

class TpmIntLogWidget;
class TpmMainLogWidget;
class TpmWidget;

// Gives a node's page, in the GUI thread, from what was read for it.
using PageMaker = std::function<TpmWidget*()>;

class TpmType {
public:
    virtual ~TpmType();
    virtual QString name() const = 0;
    // Reads what the node's page shows and gives back what makes the page. A node that reads the
    // card runs its query here, in the calling thread, until it ends or cancel is set; the
    // window calls it in a thread of its own. The others read nothing.
    virtual PageMaker readPage(const std::atomic<bool>& cancel) const = 0;
    virtual bool readsCard() const { return false; }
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
    PageMaker readPage(const std::atomic<bool>& cancel) const override;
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
    PageMaker readPage(const std::atomic<bool>& cancel) const override;
    bool keepsPage() const override { return true; }
    void stop() override;

private:
    std::unique_ptr<TpmIntLogWidget> page_;
};

class TpmWho : public TpmType {
public:
    QString name() const override;
    PageMaker readPage(const std::atomic<bool>& cancel) const override;
    bool readsCard() const override { return true; }
};

class TpmKeyInfo : public TpmType {
public:
    QString name() const override;
    PageMaker readPage(const std::atomic<bool>& cancel) const override;
    bool readsCard() const override { return true; }
};

class TpmDevice : public TpmType {
public:
    QString name() const override;
    PageMaker readPage(const std::atomic<bool>& cancel) const override;
    bool readsCard() const override { return true; }
};

class TpmUsers : public TpmType {
public:
    explicit TpmUsers(std::unique_ptr<UsersInfo> users);
    ~TpmUsers() override;
    QString name() const override;
    PageMaker readPage(const std::atomic<bool>& cancel) const override;
    const UsersInfo& users() const { return *users_; }

private:
    std::unique_ptr<UsersInfo> users_;
};

class TpmUser : public TpmType {
public:
    // The user belongs to its parent node's UsersInfo.
    explicit TpmUser(const UserInfo* user) : user_(user) {}
    QString name() const override;
    PageMaker readPage(const std::atomic<bool>& cancel) const override;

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
