#pragma once

// The simulated board's window: the six servos as pictures turning toward
// the angles the board receives, and a log of every chunk of bytes with its
// time, text and hex, and the bytes per second against what the line's baud
// rate carries. It appears when the panel opens the board's port. Closing it
// unplugs the board: an open port hangs up, as when a cable is pulled, and
// the board is at once ready to be connected again. It works only when
// something happens: the servos are animated while one moves, and the log
// and figures are brought up to date a few times a second while bytes come.

#include "device.h"
#include "servo.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace board {

// The window's size where the screen has room for it; on a small screen
// the servos are drawn smaller and the log shows fewer lines.
constexpr int kWidth = 470, kHeight = 600;

class FigureBox;
class ServoView;

class BoardWindow : public QWidget {
    Q_OBJECT
public:
    explicit BoardWindow(QWidget* parent = nullptr);

    Device& device() { return device_; }
    const Servo& servo(int channel) const { return servos_[channel]; }
    // What the status line, the counts and the log show, brought up to date
    // first with whatever has arrived.
    QString statusText();
    QString countsText();
    QString logText();
    // The window it opens beside, and the controls of it to leave uncovered.
    void placeBy(int panel, std::vector<int> keepVisible);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The language changed: every text of the window, the log's lines
    // included, is shown again in the new one.
    void changeEvent(QEvent* event) override;

private:
    // What the log tells, kept so that it can be told again in another
    // language.
    struct LogEntry {
        enum What { Opened, Closed, Unplugged, PluggedIn, Received } what;
        qint64 whenMs = 0;  // since the epoch
        QString path{};     // where the board was plugged in again
        QByteArray bytes{}; // what was received, and what the board made of it
        std::vector<Event> events{};
    };

    void build(); // the widgets, the first time the window is needed
    void nameParts();
    void lineOpened();
    void lineClosed();
    void received(const QByteArray& bytes, const std::vector<Event>& events);
    void animate();
    void showStatus();
    void log(LogEntry entry);
    QString lineOf(const LogEntry& entry) const;
    // The log, status line and counts brought up to date within ms.
    void refreshWithin(int ms);
    void refresh();
    void place();

    Device device_;
    Servo servos_[CHANNEL_COUNT];
    ServoView* views_[CHANNEL_COUNT] = {};
    QLabel* status_ = nullptr;
    FigureBox* statusBox_ = nullptr; // the two labels, each in a box of its own
    FigureBox* countsBox_ = nullptr;
    QGroupBox* servoBox_ = nullptr;
    QGroupBox* logBox_ = nullptr;
    QLabel* hint_ = nullptr;
    std::deque<LogEntry> entries_; // the log's lines, as many as it keeps
    QLabel* counts_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QTimer animation_;
    QElapsedTimer sinceFrame_;
    QTimer refreshTimer_;
    QStringList pendingLog_; // lines not yet in the log
    QElapsedTimer clock_;
    std::deque<std::pair<qint64, qint64>> recent_; // (ms, bytes) of the last second
    int besidePanel_ = 0;
    std::vector<int> keepVisible_;
    bool placed_ = false;
    bool built_ = false;
};

// The simulated board's window once StartSimulatedBoard has run, else null.
BoardWindow* SimulatedBoardWindow();

} // namespace board
