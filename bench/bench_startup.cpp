// Start-up and memory: from exec to the panel shown, and the peak resident
// memory, of the real program against a minimal Qt program that loads the
// same form and shows it. Needs an X server (scripts/bench starts one).
//
// "Shown" is the moment the X server maps the program's window, seen from
// here as the server's own notice of it, the same for both programs and
// nothing added to either. Each program then runs on for a short while (it
// paints), is killed, and its peak memory is read from wait4.
//
//   bench_startup [runs]    runs of each program, 20 by default

#include "harness.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace bench;

namespace {

// Hears of every top-level window the X server maps.
class MapWatcher {
public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot reach the X server (is DISPLAY set?)");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        pidAtom_ = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }

    // Waits until a window of the process is mapped: true with the time the
    // server's notice came, false when the process ended or time ran out.
    bool waitMapped(pid_t pid, int timeoutMs, Clock::time_point* at) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const Clock::time_point now = Clock::now();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window =
                    mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (mapped && pidOf(window) == pid) {
                    *at = now;
                    return true;
                }
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return false;
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return false;
    }

private:
    pid_t pidOf(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

struct Run {
    double shownMs = 0;
    double peakMb = 0;
};

Run runOnce(MapWatcher& watcher, const std::vector<std::string>& command,
            const std::string& errPath) {
    const Clock::time_point start = Clock::now();
    // Both programs on the X server, whatever this program was told.
    const pid_t pid = spawn(command, -1, errPath, {"QT_QPA_PLATFORM"});
    Clock::time_point shown;
    if (!watcher.waitMapped(pid, 20000, &shown)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fail(command[0] + " showed no window; its messages are in " + errPath);
    }
    ::usleep(500 * 1000); // it paints and settles
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {toMs(shown - start), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs <= 0)
        fail("usage: bench_startup [runs]");

    // Both start in an empty folder of their own.
    char folder[] = "/tmp/kestrap-bench-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0)
        fail("cannot make a working folder");
    ::setenv("XDG_CONFIG_HOME", folder, 1); // the user's settings stay out of it
    const std::string errPath = std::string(folder) + "/stderr.txt";

    MapWatcher watcher;
    const std::vector<std::string> programs[] = {{KESTRAP_EXE}, {MINIMAL_PANEL, KESTRAP_FORM}};
    std::vector<double> shown[2], peak[2];
    // One run of each first, not counted: the files are then in the cache for
    // both. Then the two take turns.
    for (const auto& p : programs)
        runOnce(watcher, p, errPath);
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < 2; ++i) {
            const Run run = runOnce(watcher, programs[i], errPath);
            shown[i].push_back(run.shownMs);
            peak[i].push_back(run.peakMb);
        }
    }
    std::remove(errPath.c_str());
    ::rmdir(folder);

    std::printf("Start-up and memory: from exec to the window mapped, and the peak resident "
                "memory, median of %d runs each, taking turns\n",
                runs);
    std::printf("(the floor: a minimal Qt program that loads the same form with QUiLoader and "
                "shows it)\n");
    Table table({"program", "shown after", "fastest", "slowest", "peak memory", "least", "most"});
    const char* names[] = {"kestrap", "minimal Qt program"};
    for (int i = 0; i < 2; ++i) {
        const auto [fast, slow] = std::minmax_element(shown[i].begin(), shown[i].end());
        const auto [least, most] = std::minmax_element(peak[i].begin(), peak[i].end());
        table.add({names[i], fixed(median(shown[i]), 1) + " ms", fixed(*fast, 1) + " ms",
                   fixed(*slow, 1) + " ms", fixed(median(peak[i]), 1) + " MB",
                   fixed(*least, 1) + " MB", fixed(*most, 1) + " MB"});
    }
    const double timeRatio = median(shown[0]) / median(shown[1]);
    const double memoryRatio = median(peak[0]) / median(peak[1]);
    table.add({"ratio", fixed(timeRatio, 2), "", "", fixed(memoryRatio, 2), "", ""});
    table.print();
    verdict("start-up time within 1.2 times the floor", timeRatio <= 1.2,
            fixed(timeRatio, 2) + " times");
    verdict("peak memory within 1.2 times the floor", memoryRatio <= 1.2,
            fixed(memoryRatio, 2) + " times");
    return 0;
}
