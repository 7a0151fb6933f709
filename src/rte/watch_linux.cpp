// Folders are watched through the folder above them, held open: the
// system's own name for an open folder, /proc/self/fd/N, follows it through
// renames and holds no bytes of its path. The system tells of that folder's
// own move or removal on a notification of its own.

#include "watch_platform.h"

#include "fileio_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace rte {
namespace {

class Anchor : public QObject {
public:
    Anchor(int folder, const QString& through, std::function<void()> moved)
        : folder_(folder), moved_(std::move(moved)) {
        notifications_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifications_ < 0)
            return;
        if (::inotify_add_watch(notifications_, QFile::encodeName(through).constData(),
                                IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR) < 0)
            return;
        auto* notifier = new QSocketNotifier(notifications_, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            alignas(inotify_event) char buffer[4096];
            while (::read(notifications_, buffer, sizeof buffer) > 0) {
            }
            moved_();
        });
    }
    ~Anchor() override {
        if (notifications_ >= 0)
            ::close(notifications_);
        ::close(folder_);
    }

private:
    int folder_;
    int notifications_ = -1;
    std::function<void()> moved_;
};

} // namespace

QString watchPath(const char* path, const std::function<void()>& moved,
                  std::unique_ptr<QObject>* anchor) {
    anchor->reset();
    const std::string p(path);
    const std::size_t slash = p.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    fs::Native folder = fs::kNone;
    std::string ignored;
    if (!name.empty() && fs::openFolder(parent.c_str(), &folder, &ignored) == 0) {
        const QString through = QStringLiteral("/proc/self/fd/%1").arg(folder);
        if (QFileInfo(through).isDir()) {
            *anchor = std::make_unique<Anchor>(static_cast<int>(folder), through, moved);
            return through + u'/' + QFile::decodeName(QByteArray::fromStdString(name));
        }
        ::close(static_cast<int>(folder)); // no /proc: by the path, as elsewhere
    }
    return QDir::cleanPath(QDir().absoluteFilePath(QFile::decodeName(path)));
}

} // namespace rte
