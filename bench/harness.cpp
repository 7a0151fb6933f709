/*
 * Runs the panel in this process against a pseudo-terminal standing in for the board, and measures
 * the time, CPU and wake-ups this takes. startPanel() has to come first, because click() and
 * linkUp() act on panelHandle, and Board::create() has to precede the board's threads and the
 * link. The reader thread appends to data_ and arrivals_ under mutex_, and the waiting and
 * querying methods look at them under the same lock. Children pass figures back as text: report()
 * prints it, runTogether() collects it and figures() parses it. Set-up steps that cannot be
 * completed end the process through fail().
 */
#include "harness.h"

#include "app/callbacks.h"
#include "app/startup.h"
#include "app/monitor/monitor.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/shell.h"
#include "board/simboard.h"
#include "link/frame.h"
#include "link/link.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

double toMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Summary summarize(std::vector<double> values) {
    Summary s;
    s.count = values.size();
    // An empty sample returns all zeros here, before the division by the count and the call to
    // back(), neither of which works without values.
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / static_cast<double>(values.size());
    // Nearest rank picks a value that really occurred and does not interpolate. With 4 values the
    // median has rank ceil(2.0) = 2, the second smallest; with 5 values p99 has rank ceil(4.95) =
    // 5, the largest. The clamp keeps the rank within 1 to size before it becomes an index.
    const auto rank = [&](double p) {
        const auto r = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
        return values[std::clamp<std::size_t>(r, 1, values.size()) - 1];
    };
    s.median = rank(0.5);
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

std::string fixed(double value, int decimals) {
    // Text longer than 63 characters is cut to fit, since snprintf never writes past the size it
    // is given.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// The headings are stored as row 0, so print() measures and aligns them like the data below.
Table::Table(std::vector<std::string> headings) { rows_.push_back(std::move(headings)); }

void Table::add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

namespace {
// Display width: a UTF-8 sequence counts as one column.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "µs" is three bytes, C2
    // B5 73, and gives 2.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}
} // namespace

void Table::print() const {
    std::vector<std::size_t> width;
    for (const auto& row : rows_) {
        // Rows may differ in length, so the list of widths grows to the longest row seen so far.
        width.resize(std::max(width.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], columns(row[i]));
    }
    for (const auto& row : rows_) {
        std::string line = " ";
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += ' ' + row[i];
            // The padding of one blank plus the blank put before each cell leaves at least two
            // between columns. The last cell gets no padding, so lines have no trailing blanks.
            // The subtraction cannot go below zero, because the first pass made width[i] the
            // maximum over the same cells.
            if (i + 1 < row.size())
                line += std::string(width[i] - columns(row[i]) + 1, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

void verdict(const std::string& target, bool met, const std::string& note) {
    std::printf("=> %s: %s%s%s\n", target.c_str(), met ? "met" : "NOT MET",
                note.empty() ? "" : " - ", note.c_str());
    std::fflush(stdout);
}

void fail(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(1);
}

// --- The panel ---

namespace {

// Each entry of the callback table behind a trampoline that counts it and
// shows it to the observer.
enum { MAX_CALLBACKS = 64 };
// The trampolines look up the real functions here on each call, so the table must be filled before
// the panel can run a callback and keep its order afterwards.
std::vector<CallbackEntry> realTable;
std::atomic<long> callCount{0};
std::function<void(int, int)> callbackObserver;

template <int I> int counted(int panel, int control, int event, void* data, int d1, int d2) {
    ++callCount;
    if (callbackObserver)
        callbackObserver(control, event);
    return realTable[I].function(panel, control, event, data, d1, d2);
}

template <int... I> std::vector<CallbackEntry> countingTable(std::integer_sequence<int, I...>) {
    std::vector<CallbackEntry> table;
    // All MAX_CALLBACKS trampolines are instantiated, but only the first realTable.size() are
    // handed out, which keeps realTable[I] in range. Entry i keeps its real name and its position.
    const CtrlCallbackPtr trampolines[] = {counted<I>...};
    for (std::size_t i = 0; i < realTable.size(); ++i)
        table.push_back({realTable[i].name, trampolines[i]});
    return table;
}

// Kept at namespace scope because startPanel() passes out a pointer to its elements, which has to
// stay valid after that function returns.
std::vector<CallbackEntry> registered;

} // namespace

long callbacksRun() { return callCount; }

void observeCallbacks(std::function<void(int, int)> observer) {
    callbackObserver = std::move(observer);
}

int startPanel(char** argv, bool observe) {
    // Qt picks its platform when the application object is constructed, so the variable has to be
    // set before the engine starts. A platform the caller has already chosen is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0)
        fail("the user interface cannot start");
    // Everything the program itself starts, so that its costs are counted.
    PanelOptions options;
    options.form = KESTRAP_FORM;
    if (observe) {
        // countingTable() indexes an array of exactly MAX_CALLBACKS trampolines: 64 callbacks
        // still fit, and a 65th would be read past its end.
        if (kCallbackCount > MAX_CALLBACKS)
            fail("more callbacks than the counting table holds");
        realTable.assign(kCallbackTable, kCallbackTable + kCallbackCount);
        registered = countingTable(std::make_integer_sequence<int, MAX_CALLBACKS>());
        options.callbacks = registered.data();
        options.callbackCount = static_cast<int>(registered.size());
    }
    // As the program starts, with settings of its own: none kept, none
    // written where the user's are.
    static QTemporaryDir settings;
    // This comes before StartPanel() so that the panel starts with the temporary file. The folder
    // is static so that it outlives this function; it is removed when the process exits normally.
    SetUserSettingsFile(
        settings.filePath(QStringLiteral("settings.ini")).toLocal8Bit().constData());
    if (StartPanel(options) < 0)
        fail(std::string("cannot load the panel: ") + LoadErrorText());
    spin(200); // the window shown and laid out before anything is measured
    return panelHandle;
}

// Events are handled while the time passes, so the panel keeps working. The precise timer matters
// because Qt's default coarse timer may be off by 5 percent, which is 10 ms for spin(200).
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void click(int control) {
    // The cast gives null both for a control that does not exist and for one that is not a button.
    // click() has no effect on a disabled button, so callers check the result themselves, as
    // linkUp() does with the LED.
    auto* button = qobject_cast<QAbstractButton*>(rte::controlWidget(panelHandle, control));
    if (!button)
        fail("no such button on the panel");
    button->click();
}

// The current folder belongs to the whole process, so relative paths anywhere in the program
// resolve inside the temporary folder while this object lives. The old folder is noted before the
// change.
StepFolder::StepFolder(const std::vector<std::string>& texts)
    : dir_(std::make_unique<QTemporaryDir>()), previous_(QDir::currentPath().toStdString()) {
    // The order counts: "CODE" is a relative path, so it is created inside the temporary folder
    // only once that is the current one.
    if (!dir_->isValid() || !QDir::setCurrent(dir_->path()) || !QDir().mkpath("CODE"))
        fail("cannot make a working folder for the step files");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The step number is written as tens and units: text 7 goes to CODE/07.pavre and text 12
        // to CODE/12.pavre.
        QFile f(QStringLiteral("CODE/%1%2.pavre").arg(i / 10).arg(i % 10));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(texts[i].data(), static_cast<qint64>(texts[i].size())) !=
                static_cast<qint64>(texts[i].size()))
            fail("cannot write a step file");
    }
}

// This body runs before dir_ is destroyed, so the process has left the temporary folder by the
// time it is deleted.
StepFolder::~StepFolder() { QDir::setCurrent(QString::fromStdString(previous_)); }

// --- The board ---

Board::~Board() {
    // Both threads are joined before any descriptor is closed or member destroyed, since they use
    // pty_ and the shared data until they end. Destroying a std::thread that is still joinable
    // would terminate the program.
    stopFlood();
    stopReading();
    if (observer_ >= 0)
        ::close(observer_);
    for (int fd : passedBy_)
        ::close(fd);
}

namespace {
// Whether a serial lock file names the device: another program's (a test's,
// say) left for a pseudo-terminal of that name earlier.
bool lockNames(const std::string& device) {
    // Dropping the five characters of "/dev/" turns "/dev/pts/5" into "LCK..pts/5", and replacing
    // the slash gives the file name "LCK..pts_5".
    const std::string name = "LCK.." + device.substr(5);
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    for (const char* folder : {"/var/lock/", "/run/lock/"})
        if (::access((folder + file).c_str(), F_OK) == 0)
            return true;
    return false;
}
} // namespace

void Board::create() {
    // A name that a lock file names is passed by, and kept open meanwhile so
    // that it is not handed out again at once.
    for (int tries = 0;; ++tries) {
        if (!pty_.open())
            fail("cannot create a pseudo-terminal: " + pty_.errorText());
        // Names are checked on tries 0 to 9; the eleventh terminal is taken whatever its name, so
        // the loop ends.
        if (tries == 10 || !lockNames(pty_.slavePath()))
            break;
        // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
        const int held = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (held < 0)
            break;
        passedBy_.push_back(held);
    }
    // Opened before the panel opens it, which then locks others out.
    observer_ = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    port_ = ComPortNumberForDevice(pty_.slavePath().c_str(), "benchmark board");
    if (port_ <= 0)
        fail("cannot give the pseudo-terminal a port number");
}

// The callback and the flag are set before the thread exists, so it sees both from its first pass.
// Call stopReading() before starting again, since assigning to a running std::thread terminates
// the program. Bytes from an earlier run are kept and the totals continue from them.
void Board::startReading(std::function<void(std::string_view, std::size_t)> onBytes) {
    onBytes_ = std::move(onBytes);
    stop_ = false;
    reader_ = std::thread([this] { readLoop(); });
}

// The reader notices the flag after at most one poll timeout of 50 ms. Without a running reader
// this does nothing, so the destructor can call it again.
void Board::stopReading() {
    stop_ = true;
    if (reader_.joinable())
        reader_.join();
}

void Board::readLoop() {
    readerTid_ = static_cast<pid_t>(::gettid());
    char buf[65536];
    while (!stop_) {
        pollfd p{pty_.masterFd(), POLLIN, 0};
        if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(pty_.masterFd(), buf, sizeof buf);
        // The time is taken straight after the read and before the lock, so waiting for the mutex
        // does not count as delay.
        const Clock::time_point now = Clock::now();
        // RUSAGE_THREAD covers only the calling thread, so the reader publishes its own figure
        // through an atomic for readerUsage() to pick up.
        readerCpu_ = threadUsage().cpuSeconds;
        if (n <= 0)
            continue;
        std::size_t total;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            data_.append(buf, static_cast<std::size_t>(n));
            total = data_.size();
            // Each entry holds the running total after its chunk: chunks of 3 and 5 bytes give (3,
            // t1) and (8, t2). The totals only rise, which the binary search in waitFor() depends
            // on.
            arrivals_.emplace_back(total, now);
            if (waiting_ && total >= waitingFor_) {
                // The quit is queued because the loop runs in another thread, and because a quit
                // that arrives before exec() has begun then waits in the event queue and is not
                // lost. Clearing waiting_ limits it to one quit per wait.
                QMetaObject::invokeMethod(waiting_, &QEventLoop::quit, Qt::QueuedConnection);
                waiting_ = nullptr;
            }
        }
        arrived_.notify_all();
        // Called after the lock is released, so the callback may itself use received() or bytes().
        // The view points into buf and is valid only during the call.
        if (onBytes_)
            onBytes_(std::string_view(buf, static_cast<std::size_t>(n)), total);
    }
}

std::size_t Board::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_.size();
}

// This blocks the calling thread without handling events; a panel on that thread stands still
// meanwhile, and spinUntil() is the one to use there.
bool Board::waitFor(std::size_t total, int timeoutMs, Clock::time_point* at) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return data_.size() >= total; }))
        return false;
    if (at) {
        // Finds the first chunk whose running total reaches the one asked for. With entries (3,
        // t1) and (8, t2), a total of 4 gives t2, since the fourth byte came in the second chunk.
        auto it = std::lower_bound(arrivals_.begin(), arrivals_.end(), total,
                                   [](const auto& a, std::size_t t) { return a.first < t; });
        *at = it->second;
    }
    return true;
}

bool Board::spinUntil(std::size_t total, int timeoutMs) {
    QEventLoop loop;
    {
        // The check and the registration share one lock, so bytes arriving between them cannot go
        // unnoticed.
        std::lock_guard<std::mutex> lock(mutex_);
        if (data_.size() >= total)
            return true;
        waiting_ = &loop;
        waitingFor_ = total;
    }
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = nullptr; // the loop ends here: a late quit must not reach it
    // The size is compared again, so bytes that arrive just as the timeout ends the loop still
    // count as success.
    return data_.size() >= total;
}

// Only the CPU time is filled in, as it stood after the reader's latest read; the switch counts
// stay zero.
Usage Board::readerUsage() const {
    Usage u;
    u.cpuSeconds = readerCpu_;
    return u;
}

std::string Board::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}

std::vector<Clock::time_point> Board::byteTimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Clock::time_point> times;
    times.reserve(data_.size());
    // Growing the list to each running total fills the new places with that chunk's time. Entries
    // (3, t1) and (8, t2) give three times t1 and five times t2, so times[i] belongs to byte i of
    // data_.
    for (const auto& [total, time] : arrivals_)
        times.resize(total, time);
    return times;
}

void Board::startFlood(double bytesPerSecond, int chunkMs) {
    stopFlood_ = false;
    flood_ = {};
    flooder_ = std::thread([this, bytesPerSecond, chunkMs] { floodLoop(bytesPerSecond, chunkMs); });
}

// flood_ has no lock, so it is read only after the join, when the flooder can no longer write to
// it. Calling this again returns the same figures.
Board::Flood Board::stopFlood() {
    stopFlood_ = true;
    if (flooder_.joinable())
        flooder_.join();
    return flood_;
}

void Board::floodLoop(double bytesPerSecond, int chunkMs) {
    flooderTid_ = static_cast<pid_t>(::gettid());
    // Bytes a board would send: printable and varied, never a frame start.
    std::string pattern(65536, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>('a' + i % 26);
    const Clock::time_point start = Clock::now();
    double backlog = 0;
    for (long k = 1; !stopFlood_; ++k) {
        // Each wake-up is set from the start time and not from the previous one, so oversleeping
        // does not add up over a long flood.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(k * chunkMs));
        // The amount due is reckoned from the start, and fractions of a byte stay in the backlog.
        // At 960 bytes per second in 1 ms chunks, 0.96 is due first and nothing is sent; then 1.92
        // is due, one byte goes out and 0.92 is left.
        const double due = bytesPerSecond * k * chunkMs / 1000.0;
        backlog += due - flood_.offered;
        flood_.offered = due;
        while (backlog >= 1) {
            const std::size_t want =
                std::min<std::size_t>(static_cast<std::size_t>(backlog), pattern.size());
            const ssize_t n = ::write(pty_.masterFd(), pattern.data(), want);
            if (n <= 0)
                break; // the device is full: the rest waits for the next chunk
            // Only what the device took is subtracted, so a partial write leaves the remainder to
            // be sent.
            backlog -= static_cast<double>(n);
            flood_.accepted += static_cast<double>(n);
        }
    }
}

// FIONREAD reports the queue length without taking bytes from it, so the panel's input is
// undisturbed. -1 means the count could not be had, as opposed to an empty queue.
int Board::waitingOnDevice() const {
    int n = 0;
    if (observer_ < 0 || ioctl(observer_, FIONREAD, &n) != 0)
        return -1;
    return n;
}

// The bytes go in on the device side and come out at the master, where readLoop() records them
// like the panel's own. The descriptor is non-blocking, so a full queue ends the program instead
// of waiting.
void Board::writeToDevice(const std::string& bytes) {
    for (char c : bytes)
        if (::write(observer_, &c, 1) != 1)
            fail("cannot write to the pseudo-terminal");
}

void openDiscarding(QSerialPort& port, const Board& board) {
    port.setPortName(QString::fromStdString(board.device()));
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(9600))
        fail("cannot open the serial port");
    // readyRead is delivered by the event loop, so the discarding goes on only while the thread
    // that owns the port runs one.
    QObject::connect(&port, &QSerialPort::readyRead, [&port] { port.readAll(); });
}

void linkUp(Board& board) { linkUp(board.device()); }

void linkUp(const std::string& device) {
    const int port = ComPortNumberForDevice(device.c_str(), "benchmark board");
    if (port <= 0)
        fail("cannot give the device a port number");
    if (SetCtrlVal(panelHandle, PANEL_COMPORT, port) < 0) {
        // The ring lists what it found at start-up; the board came later.
        if (auto* ring = qobject_cast<QComboBox*>(rte::controlWidget(panelHandle, PANEL_COMPORT)))
            ring->addItem(QString::fromStdString(device), port);
        if (SetCtrlVal(panelHandle, PANEL_COMPORT, port) < 0)
            fail("the port ring does not take the board's port");
    }
    click(PANEL_LINK);
    // The LED is read straight after the click with no event loop between, so the button's
    // callback must have finished connecting by then. Comparing ComPort as well rules out a link
    // that is up on a different port.
    int up = 0;
    GetCtrlVal(panelHandle, PANEL_LINKLED, &up);
    if (up == 0 || ComPort != port)
        fail(std::string("the Link button did not bring the link up on the board's port: ") +
             GetComErrorText(port));
}

// --- Cost ---

namespace {
Usage usageOf(int who) {
    rusage r{};
    getrusage(who, &r);
    Usage u;
    // User and system time are added together: 1.2 s of user and 0.3 s of system time give 1.5.
    u.cpuSeconds = static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                   static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    u.voluntarySwitches = r.ru_nvcsw;
    u.involuntarySwitches = r.ru_nivcsw;
    return u;
}

// The key includes its colon. atol skips the blanks after it and stops at the unit, so "VmRSS:
// 5120 kB" gives 5120. A missing key gives -1.
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t len = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, len, key) == 0)
            return std::atol(line.c_str() + len);
    return -1;
}
} // namespace

Usage threadUsage() { return usageOf(RUSAGE_THREAD); }
Usage processUsage() { return usageOf(RUSAGE_SELF); }
long residentKb() { return statusKb("VmRSS:"); }

std::map<std::string, Usage> ProcessWatch::threads() const {
    std::map<std::string, Usage> all;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return all;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + e->d_name;
        Usage& u = all[e->d_name];
        // Time on the CPU in nanoseconds: finer than the clock ticks of stat.
        std::ifstream sched(task + "/schedstat");
        double ns = 0;
        if (sched >> ns)
            u.cpuSeconds = ns / 1e9;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // The names are matched at the start of the line, because the first one also occurs
            // inside "nonvoluntary_ctxt_switches:". The offsets 24 and 27 are the lengths of the
            // two names with their colons.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                u.voluntarySwitches = std::atol(line.c_str() + 24);
            else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.involuntarySwitches = std::atol(line.c_str() + 27);
        }
    }
    ::closedir(dir);
    return all;
}

// A thread that appeared after start() counts from zero. If one thread went from 2.0 to 2.5 s and
// a new one used 0.3 s, the total is 0.8 s.
Usage ProcessWatch::sinceStart(const std::vector<pid_t>& leftOut) const {
    Usage total;
    for (const auto& [tid, now] : threads()) {
        if (std::any_of(leftOut.begin(), leftOut.end(),
                        [&tid = tid](pid_t t) { return tid == std::to_string(t); }))
            continue;
        const auto was = first_.find(tid);
        const Usage before = was == first_.end() ? Usage{} : was->second;
        total.cpuSeconds += now.cpuSeconds - before.cpuSeconds;
        total.voluntarySwitches += now.voluntarySwitches - before.voluntarySwitches;
        total.involuntarySwitches += now.involuntarySwitches - before.involuntarySwitches;
    }
    return total;
}

// Defined here so that the header needs no Qt include for the connection type.
struct WakeCounter::Connection {
    QMetaObject::Connection c;
};

WakeCounter::WakeCounter() : connection_(std::make_unique<Connection>()) {
    // instance() is the dispatcher of the calling thread, which must already exist, so construct
    // this after startPanel() and on the thread to be counted.
    connection_->c = QObject::connect(QAbstractEventDispatcher::instance(),
                                      &QAbstractEventDispatcher::awake, [this] { ++count_; });
}

// The connected lambda holds this object's address; left connected, it would count into a
// destroyed object at the next wake-up.
WakeCounter::~WakeCounter() { QObject::disconnect(connection_->c); }

// --- Child processes ---

std::string selfPath() {
    char buf[4096];
    // readlink() adds no terminating zero, so the string is built from the length it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        fail("cannot find this program's own path");
    return std::string(buf, static_cast<std::size_t>(n));
}

pid_t spawn(const std::vector<std::string>& command, int outFd, const std::string& errPath,
            const std::vector<std::string>& unset) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        const std::string name = var.substr(0, var.find('='));
        if (std::find(unset.begin(), unset.end(), name) == unset.end())
            env.push_back(var);
    }
    // The arrays are built before fork(), because another thread may hold the heap's lock at that
    // moment and does not exist in the child to release it. They point into command and env, so
    // env has to be complete first: growing it could move its strings.
    std::vector<char*> argv, envp;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("cannot start a child");
    if (pid == 0) {
        // dup2() leaves the copy without close-on-exec, so the child keeps its standard output
        // while the original pipe end closes at execve().
        if (outFd >= 0)
            ::dup2(outFd, STDOUT_FILENO);
        if (!errPath.empty()) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                ::dup2(err, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        // execve() returns only when it fails. _Exit then skips the exit handlers and static
        // destructors inherited from the parent, which would otherwise delete the parent's
        // temporary settings folder.
        std::fprintf(stderr, "bench: cannot run %s: %s\n", argv[0], std::strerror(errno));
        std::_Exit(127);
    }
    return pid;
}

ReadyChild spawnReady(const std::vector<std::string>& command,
                      const std::vector<std::string>& unset) {
    int fds[2];
    // Close-on-exec keeps children started later from inheriting the write end, which would hold
    // the pipe open after this child has ended.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail("cannot make a pipe");
    ReadyChild c;
    c.pid = spawn(command, fds[1], {}, unset);
    ::close(fds[1]);
    c.out = fds[0];
    char buf[256];
    // The whole text so far is searched, so a "ready" split over two reads is still found.
    // Anything read along with it stays in said.
    while (c.said.find("ready\n") == std::string::npos) {
        const ssize_t n = ::read(c.out, buf, sizeof buf);
        if (n <= 0)
            fail(command[0] + " did not come up");
        c.said.append(buf, static_cast<std::size_t>(n));
    }
    return c;
}

// The output is drained before the wait, because a child blocked on a full pipe would never end. A
// null rest discards the text. The status is raw: on Linux, exit code 1 shows as 256.
int finish(ReadyChild& child, std::string* rest) {
    char buf[256];
    for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) > 0;)
        if (rest)
            rest->append(buf, static_cast<std::size_t>(n));
    ::close(child.out);
    child.out = -1;
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    return status;
}

std::vector<ChildResult> runTogether(const std::vector<std::vector<std::string>>& commands) {
    struct Running {
        pid_t pid;
        int out;
    };
    std::vector<Running> running;
    std::vector<ChildResult> results(commands.size());
    for (const auto& command : commands) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            fail("cannot make a pipe");
        const pid_t pid = spawn(command, fds[1]);
        ::close(fds[1]);
        running.push_back({pid, fds[0]});
    }
    std::size_t open = running.size();
    while (open > 0) {
        std::vector<pollfd> fds;
        // A finished child keeps its slot with descriptor -1, which poll() ignores, so index i
        // means the same child in running, fds and results.
        for (const auto& r : running)
            fds.push_back({r.out, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            fail("cannot wait for the children");
        for (std::size_t i = 0; i < running.size(); ++i) {
            // A child that ends with nothing left to read may report only POLLHUP; the read then
            // returns 0 and its pipe is closed.
            if (running[i].out < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            // One read per child and round keeps all the pipes moving, so no child stalls on a
            // full pipe while another is being read.
            const ssize_t n = ::read(running[i].out, buf, sizeof buf);
            if (n > 0) {
                results[i].output.append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(running[i].out);
                running[i].out = -1;
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (std::size_t i = 0; i < running.size(); ++i)
        ::waitpid(running[i].pid, &results[i].status, 0);
    return results;
}

std::map<std::string, double> figures(const std::string& output) {
    std::map<std::string, double> out;
    std::istringstream words(output);
    std::string word;
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        char* end = nullptr;
        const double v = std::strtod(word.c_str() + eq + 1, &end);
        // A value counts only if it is a number to its last character: from "p99=0.042 note=fast"
        // only p99 is kept, and "load=12%" is skipped.
        if (end && *end == '\0')
            out[word.substr(0, eq)] = v;
    }
    return out;
}

void report(const std::map<std::string, double>& values) {
    // The map yields its keys in sorted order, and %.9g keeps nine significant digits.
    for (const auto& [key, value] : values)
        std::printf("%s=%.9g\n", key.c_str(), value);
    std::fflush(stdout);
}

} // namespace bench
