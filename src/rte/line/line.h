#pragma once

// Internal to the serial layer: one open serial line, the object behind a
// port number from OpenComConfig to CloseCom. It owns its device, the bytes
// waiting to go out, the callbacks installed on it and its state:
//
//   Closed --open()--> Open                          (the device opened)
//   Closed --open()--> Opening --a moment later--> Open or Lost
//                      (another program has let go of the device and has
//                      yet to remove its lock: tried again, never waited for)
//   Open --the device fails--> Lost                  (closed at once, told once)
//   Opening/Open/Lost --close()--> Closing --> Closed (observers told)
//
// A lost line holds no device: it keeps only why it was lost, and the
// port's loss callback is called once with that, as a callback of its own;
// the port forgets the line once it is lost (whenLost).
// Bytes written while it opens wait in the output queue.

#include "device.h"
#include "rate.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace rte::line {

enum class State { Closed, Opening, Open, Closing, Lost };

class Line : public QObject {
public:
    Line(int port, const QString& path, const Settings& settings, int outCapacity);
    ~Line() override;

    // Opens the device: RTE_OK when it is open or opening, or
    // RTE_ERR_PORT_OPEN_FAILED with failure() saying why.
    int open();
    // Lets the device go, if it has one, and tells the observers. Nothing is
    // called afterwards.
    void close();

    State state() const { return state_; }
    // Open or opening: bytes may be written and callbacks installed.
    bool usable() const { return state_ == State::Open || state_ == State::Opening; }
    const QString& path() const { return path_; }
    long baudRate() const { return settings_.baudRate; }
    // Why the line would not open, or why it was lost (failure().kind then
    // says it as a ComFailure); loss() is 0 while it was not lost.
    const OpenFailure& failure() const { return failure_; }
    int loss() const { return loss_; }

    // Called once, as soon as the line is lost, before its owner hears of
    // it: for the port's bookkeeping (the line may be let go of there).
    std::function<void()> whenLost;

    void setReceiver(ComCallbackPtr callback, void* data);
    void setLossReceiver(ComLostCallbackPtr callback) { lossReceiver_ = callback; }

    // Queues bytes for output, in call order, as many as the output queue
    // has room for; they go to the device while it takes them, at once, or
    // those a callback writes together when it returns. With now, what the
    // callback has written so far goes with them at once.
    // Returns how many were queued, RTE_ERR_OUTPUT_FULL when none fit, or
    // RTE_ERR_PORT_IO when the device failed.
    int write(const char* bytes, int count, bool now = false);
    int outQueueLength();
    void callWhenOutQAtMost(int level, ComOutQCallbackPtr callback);
    void cancelOutQCallback(ComOutQCallbackPtr callback);

    int inQueueLength();
    int read(char* buffer, int count);
    void flushInput();

private:
    void attach(std::unique_ptr<Device> device);
    void retryOpen();
    void stopTimers();
    void fail(int why, const QString& text);
    void received();
    void feed();
    void sendSoon(); // feed() once the callback now running returns
    void checkWaiters();
    void scheduleWaiters(int length);

    const int port_;
    const QString path_;
    const Settings settings_;
    const int outCapacity_;
    State state_ = State::Closed;
    std::unique_ptr<Device> device_;
    LineRate rate_;
    OpenFailure failure_;
    int loss_ = 0;
    long long openingSinceNs_ = 0; // when opening began, by steadyNs()
    QPointer<QTimer> openTimer_;

    ComCallbackPtr receiver_ = nullptr;
    void* receiverData_ = nullptr;
    bool receivePending_ = false; // a receive call is waiting to run
    ComLostCallbackPtr lossReceiver_ = nullptr;

    // What the device has not taken yet, in order; at most outCapacity_.
    QByteArray out_;
    bool watchingRoom_ = false;
    bool sendDue_ = false;

    // Callbacks waiting for the output to fall to their level, and the
    // timer that looks again when it should have.
    struct Waiter {
        int level;
        ComOutQCallbackPtr callback;
    };
    std::vector<Waiter> waiters_;
    QPointer<QTimer> waitTimer_;
    int lastLength_ = -1;
    int lastWaitMs_ = 0;
};

} // namespace rte::line
