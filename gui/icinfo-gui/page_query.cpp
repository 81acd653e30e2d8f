#include "page_query.h"

PageQuery::PageQuery(const TpmType* node)
    : thread_([this, node] {
          result_ = node->readPage(cancel_);
          // Posted to this object: a query dropped before the GUI thread takes it announces
          // nothing.
          QMetaObject::invokeMethod(
              this, [this] { emit done(); }, Qt::QueuedConnection);
      }) {}

PageQuery::~PageQuery() {
    cancel_ = true;
    thread_.join();
}
