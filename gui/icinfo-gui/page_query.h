// A node's page read in a thread of its own while the window answers. Its end is announced in
// the GUI thread; dropping the query cancels it: its tool run is ended and its end never
// announced.
#ifndef ICINFO_GUI_PAGE_QUERY_H
#define ICINFO_GUI_PAGE_QUERY_H

#include "TpmType.h"

#include <QObject>

#include <atomic>
#include <thread>

class PageQuery : public QObject {
    Q_OBJECT
public:
    // Starts reading the node's page; the node must outlive the query.
    explicit PageQuery(const TpmType* node);
    // Cancels the read and waits for its thread, which ends its tool at once.
    ~PageQuery() override;
    PageQuery(const PageQuery&) = delete;
    PageQuery& operator=(const PageQuery&) = delete;

    // What makes the page; set once done() came.
    const PageMaker& result() const { return result_; }

signals:
    void done();

private:
    std::atomic<bool> cancel_{false};
    PageMaker result_;
    std::thread thread_;
};

#endif
