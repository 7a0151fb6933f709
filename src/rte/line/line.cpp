#include "line.h"

#include "inprocess.h"

#include "rte/clock.h"
#include "rte/dispatch.h"
#include "rte/thread.h"
#include "numbers.h"
#include "watchers.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace rte::line {
namespace {

// How long a device another program is letting go of is tried again, by
// the clock: long enough for a program to remove its lock even where a busy
// machine keeps it waiting for its turn, short enough that a lock kept for
// good is told soon. The tries come soon at first and then less often.
constexpr long long kLettingGoNs = 2'000'000'000;
constexpr int kFirstRetryMs = 10;
constexpr int kLongestRetryMs = 200;

// A lost line's loss as a failure of the port (GetComFailure).
int failureOfLoss(int why) {
    switch (why) {
    case COM_LOST_GONE:
    case COM_LOST_UNPLUGGED: return COM_FAILURE_NO_DEVICE;
    case COM_LOST_HUNG_UP: return COM_FAILURE_HUNG_UP;
    case COM_LOST_PERMISSION: return COM_FAILURE_PERMISSION;
    default: return COM_FAILURE_OTHER;
    }
}

int parityOf(const Settings& s) { return s.parity; }

} // namespace

Line::Line(int port, const QString& path, const Settings& settings, int outCapacity)
    : port_(port), path_(path), settings_(settings), outCapacity_(outCapacity), rate_(settings) {}

Line::~Line() { close(); }

int Line::open() {
    assertUserInterfaceThread();
    std::unique_ptr<Device> device = openAnyDevice(path_, settings_, &failure_);
    if (device) {
        attach(std::move(device));
        return RTE_OK;
    }
    if (!failure_.lettingGo)
        return RTE_ERR_PORT_OPEN_FAILED;
    state_ = State::Opening;
    openingSinceNs_ = steadyNs();
    if (!openTimer_)
        openTimer_ = new QTimer(this);
    openTimer_->setInterval(kFirstRetryMs);
    QObject::connect(openTimer_, &QTimer::timeout, this, [this] { retryOpen(); });
    openTimer_->start();
    return RTE_OK;
}

void Line::retryOpen() {
    std::unique_ptr<Device> device = openAnyDevice(path_, settings_, &failure_);
    if (device) {
        openTimer_->stop();
        attach(std::move(device));
        feed();
        return;
    }
    if (failure_.lettingGo && steadyNs() - openingSinceNs_ < kLettingGoNs) {
        openTimer_->setInterval(std::min(openTimer_->interval() * 2, kLongestRetryMs));
        return;
    }
    openTimer_->stop();
    // Not opened after all: the port is lost before it was open, and its
    // owner hears why as it would have from OpenComConfig.
    fail(COM_LOST_NOT_OPENED, QString::fromUtf8(failure_.text));
}

void Line::attach(std::unique_ptr<Device> device) {
    device_ = std::move(device);
    device_->received = [this] { received(); };
    device_->failed = [this](const Loss& loss) { fail(loss.why, loss.text); };
    failure_ = OpenFailure{};
    state_ = State::Open;
    tellObservers(port_, COM_PORT_OPENED);
    tellObservers(port_, COM_LINE_SETTINGS,
                  {device_->baudRate(), parityOf(settings_), settings_.dataBits,
                   settings_.stopBits});
}

void Line::stopTimers() {
    // Stopped, not deleted: this may run inside one of their own signals.
    if (openTimer_)
        openTimer_->stop();
    if (waitTimer_)
        waitTimer_->stop();
    waiters_.clear();
}

void Line::close() {
    if (state_ == State::Closed || state_ == State::Closing)
        return;
    // A lost line told its observers when it was lost.
    const bool wasOpen = state_ == State::Open;
    state_ = State::Closing;
    // What a callback wrote just before closing the line goes first, as it
    // would have had it been written at once.
    if (wasOpen && sendDue_ && device_ && !out_.isEmpty()) {
        Loss loss;
        device_->write(out_.constData(), out_.size(), &loss);
    }
    sendDue_ = false;
    stopTimers();
    receiver_ = nullptr;
    lossReceiver_ = nullptr;
    if (device_)
        device_->close();
    state_ = State::Closed;
    if (wasOpen)
        tellObservers(port_, COM_PORT_CLOSED);
}

// A device that fails for good is closed at once, so that a dead device does
// not keep reporting errors, and the port's owner hears of it exactly once.
void Line::fail(int why, const QString& text) {
    if (state_ != State::Open && state_ != State::Opening)
        return;
    const bool wasOpen = state_ == State::Open;
    // The program's own device has no cable and no adapter: only the
    // program can have taken it away.
    if ((why == COM_LOST_GONE || why == COM_LOST_HUNG_UP) && isProvided(port_))
        why = COM_LOST_UNPLUGGED;
    state_ = State::Lost;
    loss_ = why;
    if (why != COM_LOST_NOT_OPENED) {
        failure_ = OpenFailure{};
        failure_.kind = failureOfLoss(why);
        failure_.text = text.toUtf8();
    }
    stopTimers();
    out_.clear();
    // The device is let go now; the object goes with the line, since this
    // may run inside one of its own calls.
    if (device_)
        device_->close();
    if (wasOpen)
        tellObservers(port_, COM_PORT_CLOSED);
    const ComLostCallbackPtr lost = lossReceiver_;
    lossReceiver_ = nullptr;
    receiver_ = nullptr;
    if (const std::function<void()> forget = std::move(whenLost))
        forget();
    if (!lost)
        return;
    // After whatever noticed the loss has returned (a device's own signal,
    // a write inside a callback), as a callback of its own.
    const int port = port_;
    const QByteArray words = text.toUtf8();
    QTimer::singleShot(0, [lost, port, why, words] {
        rte::dispatch([lost, port, why, words] { lost(port, why, words.constData()); });
    });
}

void Line::setReceiver(ComCallbackPtr callback, void* data) {
    receiver_ = callback;
    receiverData_ = data;
}

// Bytes have arrived: one call to the receiver, however many arrive before
// it runs.
void Line::received() {
    if (!receiver_ || receivePending_)
        return;
    receivePending_ = true;
    const QPointer<Line> self(this);
    rte::dispatch([self] {
        // Looked at again: the receiver may have been removed, or the line
        // closed, while the call was held back.
        if (!self || self->state_ != State::Open)
            return;
        self->receivePending_ = false;
        if (self->receiver_)
            self->receiver_(self->port_, LWRS_RXCHAR, self->receiverData_);
    });
}

int Line::write(const char* bytes, int count, bool now) {
    assertUserInterfaceThread();
    // Behind bytes the device has not taken: in order, after them.
    const int accepted = std::min(count, outCapacity_ - static_cast<int>(out_.size()));
    if (accepted <= 0)
        return count > 0 ? RTE_ERR_OUTPUT_FULL : 0;
    out_.append(bytes, accepted);
    if (state_ == State::Open && !watchingRoom_) {
        // Handed to the system when the callback writing them returns, or
        // now outside one, rather than at the next turn of the event loop:
        // a callback's bytes go in one piece, before anything else happens.
        // Bytes that end what a callback sends (now) go at once, with those
        // it wrote before them. Bytes waiting for room go as room comes.
        const QPointer<Line> alive(this);
        if (now) {
            sendDue_ = false; // what was held for the callback's end goes too
            feed();
        } else {
            sendSoon();
        }
        if (!alive || state_ != State::Open)
            return RTE_ERR_PORT_IO; // the device told of its failure
    }
    tapTraffic(port_, COM_SENT, bytes, accepted);
    return accepted;
}

void Line::sendSoon() {
    if (sendDue_)
        return;
    sendDue_ = true;
    rte::afterCallbacks(
        [line = QPointer<Line>(this)] {
            if (line && line->sendDue_) {
                line->sendDue_ = false;
                line->feed();
            }
        },
        true);
}

// The device can take more: what is queued goes on, in order.
void Line::feed() {
    if (state_ != State::Open)
        return;
    while (!out_.isEmpty()) {
        Loss loss;
        const qint64 n = device_->write(out_.constData(), out_.size(), &loss);
        if (n < 0)
            return; // the device told of its failure
        if (n == 0)
            break;
        rate_.handed(n);
        out_.remove(0, n);
    }
    if (out_.isEmpty() && watchingRoom_) {
        watchingRoom_ = false;
        device_->watchWritable(nullptr);
    } else if (!out_.isEmpty() && !watchingRoom_) {
        watchingRoom_ = true;
        device_->watchWritable([this] { feed(); });
    }
    checkWaiters();
}

int Line::outQueueLength() {
    if (state_ != State::Open)
        return static_cast<int>(out_.size());
    const qint64 line = std::max(device_->heldForOutput(),
                                 static_cast<qint64>(std::ceil(rate_.left(steadyNs()))));
    return static_cast<int>(std::min<qint64>(out_.size() + line, 0x7fffffff));
}

void Line::callWhenOutQAtMost(int level, ComOutQCallbackPtr callback) {
    auto same = std::find_if(waiters_.begin(), waiters_.end(),
                             [callback](const Waiter& w) { return w.callback == callback; });
    if (same != waiters_.end())
        same->level = level;
    else
        waiters_.push_back({level, callback});
    const int length = outQueueLength();
    scheduleWaiters(length);
    if (length <= level)
        waitTimer_->start(0);
}

void Line::cancelOutQCallback(ComOutQCallbackPtr callback) {
    waiters_.erase(std::remove_if(waiters_.begin(), waiters_.end(),
                                  [callback](const Waiter& w) { return w.callback == callback; }),
                   waiters_.end());
    if (waiters_.empty() && waitTimer_)
        waitTimer_->stop();
}

// Looks again at the output when the lowest waiting level should have been
// reached, counted at the line's rate. A device that makes no progress is
// looked at less and less often, so that waiting never becomes polling.
void Line::scheduleWaiters(int length) {
    if (!waitTimer_) {
        waitTimer_ = new QTimer(this);
        waitTimer_->setSingleShot(true);
        waitTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(waitTimer_, &QTimer::timeout, this, [this] { checkWaiters(); });
    }
    int lowest = length;
    for (const Waiter& w : waiters_)
        lowest = std::min(lowest, w.level);
    const double bytes = std::max(1, length - lowest);
    int ms = static_cast<int>(std::ceil(bytes * 1000.0 / rate_.perSecond()));
    if (length == lastLength_)
        ms = std::max(ms, std::min(1000, 2 * std::max(lastWaitMs_, 1)));
    lastLength_ = length;
    lastWaitMs_ = std::max(ms, 1);
    waitTimer_->start(lastWaitMs_);
}

// Calls the callbacks whose level the output has fallen to, each as a
// callback of its own, and keeps watching for the others.
void Line::checkWaiters() {
    if (!usable() || waiters_.empty())
        return;
    const int length = outQueueLength();
    std::vector<ComOutQCallbackPtr> due;
    for (auto w = waiters_.begin(); w != waiters_.end();) {
        if (w->level >= length) {
            due.push_back(w->callback);
            w = waiters_.erase(w);
        } else {
            ++w;
        }
    }
    if (!waiters_.empty())
        scheduleWaiters(length);
    else
        lastLength_ = -1;
    const int port = port_;
    for (ComOutQCallbackPtr callback : due)
        rte::dispatch([callback, port] { callback(port); });
}

int Line::inQueueLength() {
    if (state_ != State::Open)
        return 0;
    return static_cast<int>(std::min<qint64>(device_->bytesAvailable(), 0x7fffffff));
}

int Line::read(char* buffer, int count) {
    if (state_ != State::Open)
        return 0;
    const qint64 n = device_->read(buffer, count);
    tapTraffic(port_, COM_RECEIVED, buffer, n);
    return n < 0 ? RTE_ERR_PORT_IO : static_cast<int>(n);
}

void Line::flushInput() {
    if (state_ != State::Open)
        return;
    if (trafficTapped()) {
        // What is discarded was still received: the view shows it too. The
        // queue is emptied by reading it through, the bytes the system holds
        // for the port as well as those read already, so that no byte goes
        // unseen between a look and a flush.
        const QByteArray dropped = device_->takeInput();
        tapTraffic(port_, COM_RECEIVED, dropped.constData(), dropped.size());
        return;
    }
    device_->discardInput();
}

} // namespace rte::line
