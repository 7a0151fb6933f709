#pragma once

// What the benchmarks share: figures and tables, the real panel brought up
// as start-up does, a pseudo-terminal playing the board (a thread that
// timestamps every byte the panel writes, and one that floods the panel),
// the link brought up as connecting does, step files, CPU and wake-up
// counts, and child processes run side by side.

#include "board/pty.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

class QEventLoop;
class QSerialPort;
class QTemporaryDir;

namespace bench {

using Clock = std::chrono::steady_clock;

double toMs(Clock::duration d);

// Figures of a sample, in the sample's unit. Percentiles by nearest rank.
struct Summary {
    std::size_t count = 0;
    double mean = 0, median = 0, p99 = 0, max = 0;
};
Summary summarize(std::vector<double> values);

// Numbers printed for people: "0.042 ms", "12.3 %".
std::string fixed(double value, int decimals);

// A table printed with its columns aligned, rows as they are added.
class Table {
public:
    explicit Table(std::vector<std::string> headings);
    void add(std::vector<std::string> cells);
    void print() const;

private:
    std::vector<std::vector<std::string>> rows_;
};

// Prints a target and whether it is met, in the one form scripts/bench
// gathers into its summary.
void verdict(const std::string& target, bool met, const std::string& note = {});

// --- The panel ---

// Starts the engine and loads the real panel from the real form as start-up
// does (callbacks registered, panel shown, init). With no display to open,
// the offscreen platform is used. With observe, every callback of the table
// is counted (callbacksRun) and shown to the observer on its way in.
int startPanel(char** argv, bool observe = false);
long callbacksRun();
// Called with the control and the event just before each callback runs.
void observeCallbacks(std::function<void(int control, int event)> observer);

// Runs the event loop for ms milliseconds.
void spin(int ms);
// Presses a command button of the panel as the operator does.
void click(int control);

// A temporary working folder holding CODE with a file for every step.
class StepFolder {
public:
    explicit StepFolder(const std::vector<std::string>& texts); // text i is step i
    ~StepFolder();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::string previous_;
};

// --- The board's side of a pseudo-terminal ---

struct Usage {
    double cpuSeconds = 0;
    long voluntarySwitches = 0;
    long involuntarySwitches = 0;
};

class Board {
public:
    Board() = default;
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Creates the pair and gives its device a port number. Exits the program
    // with a message when the system refuses.
    void create();
    int port() const { return port_; }
    const std::string& device() const { return pty_.slavePath(); }

    // A thread takes every byte the panel writes and notes when it came.
    // onBytes, if given, is called on that thread with each chunk and the
    // new total.
    void startReading(std::function<void(std::string_view chunk, std::size_t total)> onBytes = {});
    void stopReading();
    std::size_t received() const;
    // Waits until total bytes have come; gives the time the last of them came.
    bool waitFor(std::size_t total, int timeoutMs, Clock::time_point* at);
    // Runs the event loop until total bytes have come (true) or timeoutMs
    // has passed (false). The reader wakes the loop when they have: the
    // waiting adds no wake-ups of its own to the thread that runs the panel.
    bool spinUntil(std::size_t total, int timeoutMs);
    // The bytes received, and the time each one came.
    std::string bytes() const;
    std::vector<Clock::time_point> byteTimes() const;
    // The CPU time the reading thread has used so far, and its thread id.
    Usage readerUsage() const;
    pid_t readerThread() const { return readerTid_; }

    // A thread writes bytesPerSecond to the panel in chunks every chunkMs,
    // keeping a backlog when the device takes less.
    void startFlood(double bytesPerSecond, int chunkMs);
    struct Flood {
        double offered = 0;  // bytes the board meant to send
        double accepted = 0; // bytes the device took
    };
    Flood stopFlood();
    pid_t flooderThread() const { return flooderTid_; }
    // Bytes waiting in the device's own input queue, not yet taken by the
    // program that holds it.
    int waitingOnDevice() const;
    // Writes to the device as a bare program would, one write() per byte;
    // the reference for what the system itself takes to carry them.
    void writeToDevice(const std::string& bytes);

private:
    void readLoop();
    void floodLoop(double bytesPerSecond, int chunkMs);

    PseudoTerminal pty_;
    int port_ = 0;
    int observer_ = -1; // the device opened by us first: its queue can be read
    std::vector<int> passedBy_; // devices another program's lock file names
    std::thread reader_, flooder_;
    std::atomic<bool> stop_{false}, stopFlood_{false};
    std::atomic<double> readerCpu_{0};
    std::atomic<pid_t> readerTid_{0};
    std::atomic<pid_t> flooderTid_{0};
    std::function<void(std::string_view, std::size_t)> onBytes_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::string data_;
    std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_; // (total, time)
    QEventLoop* waiting_ = nullptr; // spinUntil's loop, quit at waitingFor_ bytes
    std::size_t waitingFor_ = 0;
    Flood flood_;
};

// Brings the link up on the board's port as the operator does: the port
// chosen in the port ring and the Link button pressed. Exits the program with
// a message when the link does not come up.
void linkUp(Board& board);
// The same on a device this process has not created (a child's board).
void linkUp(const std::string& device);

// The floors' side of a link: opens the board's device as a bare QSerialPort
// at 9600 baud that reads and discards whatever comes. Exits the program with
// a message when it cannot be opened.
void openDiscarding(QSerialPort& port, const Board& board);

// --- Cost ---

Usage threadUsage();  // the calling thread
Usage processUsage(); // every thread of the process
long residentKb();    // this process's resident memory now

// What another process's threads used since start() (from /proc). A thread
// that ended in between is left out: a finished thread cannot be read.
class ProcessWatch {
public:
    explicit ProcessWatch(pid_t pid) : pid_(pid) {}
    void start() { first_ = threads(); }
    // Every thread but those given (threads of the benchmark's own).
    Usage sinceStart(const std::vector<pid_t>& leftOut = {}) const;

private:
    std::map<std::string, Usage> threads() const;
    pid_t pid_;
    std::map<std::string, Usage> first_;
};

// Counts the times the calling thread's event loop wakes up.
class WakeCounter {
public:
    WakeCounter();
    ~WakeCounter();
    long count() const { return count_; }

private:
    long count_ = 0;
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// --- Child processes ---

// This program's own path, for running itself as a child.
std::string selfPath();

// Starts a command (argv[0] a path) in the current folder without the
// variables named in unset. Its standard output goes to outFd, its standard
// error to errPath (both left as they are when not given).
pid_t spawn(const std::vector<std::string>& command, int outFd = -1,
            const std::string& errPath = {}, const std::vector<std::string>& unset = {});

// A child that says "ready" on its standard output once it is set up: what
// it said until then, and its output, kept open (a program that writes to a
// closed pipe ends). Exits the program with a message when it ends first.
struct ReadyChild {
    pid_t pid = 0;
    int out = -1;
    std::string said;
};
ReadyChild spawnReady(const std::vector<std::string>& command,
                      const std::vector<std::string>& unset = {});
// Reads what the child says until it ends, and waits for it: its status.
int finish(ReadyChild& child, std::string* rest);

struct ChildResult {
    std::string output; // what it wrote to its standard output
    int status = 0;     // as from waitpid
};
// Runs the commands at once and waits for all of them.
std::vector<ChildResult> runTogether(const std::vector<std::vector<std::string>>& commands);

// "key=value key=value" lines into numbers; later keys replace earlier ones.
std::map<std::string, double> figures(const std::string& output);
// Prints key=value in the form figures() reads.
void report(const std::map<std::string, double>& values);

// Ends the program with a message on standard error.
[[noreturn]] void fail(const std::string& why);

} // namespace bench
