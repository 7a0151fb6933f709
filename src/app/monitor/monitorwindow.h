#pragma once

// The traffic monitor's window (see monitor.h).

#include "rte/rs232.h"

#include <QByteArray>
#include <QDateTime>
#include <QWidget>
#include <deque>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TrafficMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TrafficMonitor(QWidget* parent = nullptr);
    ~TrafficMonitor() override;

    // Records bytes as the serial layer reports them.
    void record(int port, ComDirection direction, const char* bytes, int count);

    // Everything recorded, one line per chunk, as the window shows it: the
    // last 5000 lines at most.
    QString text() const;
    // How many counts are kept for the rates: those of the last second only,
    // whether the window is shown or not.
    std::size_t rateCounts() const { return recent_.size(); }
    // The rate line at the top of the window: the rates, and the device of
    // the port the last bytes moved on, or of the open port before any did.
    QString rateText() const;
    // Every byte recorded each way since start or the last clear(), and the
    // lines the view passed over because they came faster than it shows.
    qint64 recordedBytes(ComDirection direction) const {
        return direction == COM_SENT ? sentTotal_ : receivedTotal_;
    }
    std::size_t skippedLines() const { return skippedLines_; }
    // Writes text() to a file; false and a reason when that fails.
    bool saveTo(const QString& path, QString* error) const;
    void clear(); // forgets everything recorded

    // One line of the view: time, direction, port, text, hex.
    static QString formatLine(const QDateTime& when, int port, ComDirection direction,
                              const QByteArray& bytes);

protected:
    // The language changed: every text of the window, and every line, is
    // shown again in the new one.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kLineBytes = 64; // at most this many bytes to a line
    struct Chunk {
        // Milliseconds since the epoch, made a local time only when shown:
        // the local time costs the system a look at its time zone each time.
        qint64 whenMs;
        qint64 lastMs; // steady time of the chunk's last byte
        int port;
        ComDirection direction;
        // The bytes are kept in the chunk itself: a flood makes thousands of
        // chunks a second, and none of them costs an allocation of its own.
        int size = 0;
        char data[kLineBytes];
        QByteArray bytes() const { return QByteArray(data, size); }
    };
    // The lines recorded, the oldest first: a ring that grows to kKeptLines
    // and then takes each new line in place of the oldest, so that a flood
    // recorded for hours allocates and frees nothing.
    class History {
    public:
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const Chunk& operator[](std::size_t i) const { return slots_[slot(i)]; }
        Chunk& back() { return slots_[slot(count_ - 1)]; }
        // A new, empty line at the end; *droppedOldest says whether the
        // oldest line made room for it.
        Chunk& add(bool* droppedOldest);
        void clear();

    private:
        std::size_t slot(std::size_t i) const {
            const std::size_t at = first_ + i;
            return at < slots_.size() ? at : at - slots_.size();
        }
        std::vector<Chunk> slots_;
        std::size_t first_ = 0;
        std::size_t count_ = 0;
    };
    struct Count {
        qint64 ms;
        ComDirection direction;
        int bytes;
    };

    void nameParts();
    // Shows what has come since the last time: the newest shownAtMost lines
    // (by default as many as the view shows at once; more would scroll past
    // unread), and a line that says how many more there were.
    void render(std::size_t shownAtMost = 0);
    std::size_t linesInView() const;
    void dropOldCounts(qint64 now);
    void updateRate();
    void saveWithDialog();

    History chunks_;
    std::deque<Count> recent_; // the last second, for the rates
    qint64 sentTotal_ = 0;
    qint64 receivedTotal_ = 0;
    std::size_t skippedLines_ = 0;
    std::size_t rendered_ = 0; // chunks already in the view
    bool lastOpen_ = false;    // the last chunk may still grow
    int lastPort_ = 0;
    QPlainTextEdit* view_;
    QLabel* rate_;
    QPushButton* clearButton_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
    QTimer* renderTimer_;
    QTimer* rateTimer_;
};
