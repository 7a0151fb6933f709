// The engine's timers tick from a kernel timer (timerfd) on Linux.

#include "ticks.h"

#include <QSocketNotifier>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace rte {
namespace {

class KernelTickSource : public TickSource {
public:
    KernelTickSource(int fd, QObject* owner, std::function<void()> tick)
        : fd_(fd), notifier_(fd, QSocketNotifier::Read), tick_(std::move(tick)) {
        // Watched only while it runs: every descriptor the event loop waits
        // on is looked at again each time anything wakes it (a flooding
        // line wakes it a thousand times a second), and a panel has a timer
        // for each knob whether it turns or not.
        notifier_.setEnabled(false);
        QObject::connect(&notifier_, &QSocketNotifier::activated, owner, [this] { fired(); });
    }
    ~KernelTickSource() override {
        notifier_.setEnabled(false); // before its descriptor goes
        ::close(fd_);
    }
    void start(int intervalMs) override {
        set(intervalMs);
        notifier_.setEnabled(true);
    }
    void stop() override {
        set(0);
        notifier_.setEnabled(false);
    }

private:
    // Setting the timer again also forgets expirations not yet read.
    void set(int intervalMs) {
        itimerspec spec{};
        const long long ns = static_cast<long long>(intervalMs) * 1000000;
        spec.it_interval.tv_sec = static_cast<time_t>(ns / 1000000000);
        spec.it_interval.tv_nsec = static_cast<long>(ns % 1000000000);
        spec.it_value = spec.it_interval;
        timerfd_settime(fd_, 0, &spec, nullptr);
    }
    void fired() {
        std::uint64_t expirations = 0;
        // Nothing to read: the timer was set again or stopped since it fired.
        if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations)
            tick_(); // however many fell due meanwhile, as a late toolkit timer does
    }

    int fd_;
    QSocketNotifier notifier_;
    std::function<void()> tick_;
};

} // namespace

std::unique_ptr<TickSource> makeTickSource(QObject* owner, std::function<void()> tick) {
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return makeToolkitTickSource(owner, std::move(tick));
    return std::make_unique<KernelTickSource>(fd, owner, std::move(tick));
}

} // namespace rte
