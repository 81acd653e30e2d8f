// Waiting for what deferred work will do: a caller that needs a driver's work to end something
// waits here, and is told when no work is left that could end it.
#pragma once

#include <functional>
#include <string>

namespace lsim {

// Blocks until done() holds. When every work queue has fallen idle and done() still does not
// hold, nothing can make it hold any more: the driver fault is reported as a BUG naming what.
void wait_for_work(const std::function<bool()>& done, const std::string& what);
// Something that done() of a waiter looks at has changed.
void work_changed();

} // namespace lsim
