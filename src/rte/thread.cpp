/*
 * Compares the calling thread with the application object's; before that object exists, a call
 * from any thread passes.
 */
#include "thread.h"

#include <QCoreApplication>
#include <QThread>

namespace rte {

void assertUserInterfaceThread() {
    Q_ASSERT_X(!QCoreApplication::instance() ||
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "rte", "called from a thread other than the user-interface thread");
}

} // namespace rte
