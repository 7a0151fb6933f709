// Start-up and memory: from exec to the panel shown and to its first paint,
// and the peak resident memory, of the real program against a minimal Qt
// program that loads the same form and shows it. Needs an X server
// (scripts/bench starts one) with the damage extension.
//
// "Shown" is the moment the X server maps the program's window, seen from
// here as the server's own notice of it; "painted" the moment the server
// tells that the last part of the window's area has been drawn for the
// first time, so that the whole window stands on the screen. Both are the
// same for both programs, nothing added to either. Each program then runs on
// for a short while, is killed, and its peak memory is read from wait4.
//
// The program is started twice over: a first start, with no settings kept,
// and a start that finds the settings an earlier one kept.
//
//   bench_startup [runs]    runs of each, 20 by default

#include "harness.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

using namespace bench;

namespace {

// Hears of every top-level window the X server creates and maps, and of
// everything drawn into them.
class MapWatcher {
public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot reach the X server (is DISPLAY set?)");
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no damage extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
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

    // Waits until a window of the process is mapped and then wholly drawn:
    // true with the times the server's notices came, false when the process
    // ended or time ran out.
    bool waitPainted(pid_t pid, int timeoutMs, Clock::time_point* mapped,
                     Clock::time_point* painted) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        xcb_window_t shown = 0;
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const Clock::time_point now = Clock::now();
                const int type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    // Watched from its creation: its first drawing comes later.
                    const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (e->parent == root_)
                        watch(e->window);
                } else if (type == XCB_MAP_NOTIFY) {
                    const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (!shown && pidOf(e->window) == pid) {
                        shown = e->window;
                        *mapped = now;
                    }
                } else if (type == damageEvent_) {
                    const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    if (drawn(e) && shown == e->drawable) {
                        *painted = now;
                        std::free(event);
                        forgetAll();
                        return true;
                    }
                }
                std::free(event);
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break;
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        forgetAll();
        return false;
    }

private:
    // A window's area, a byte for each pixel, and how much of it has been
    // drawn since it was created.
    struct Watched {
        xcb_damage_damage_t damage = 0;
        int width = 0, height = 0;
        std::vector<unsigned char> covered;
        long left = 0;
    };

    void watch(xcb_window_t window) {
        Watched& w = watched_[window];
        w.damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, w.damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
    }

    // Notes a drawn rectangle; true once the whole window has been drawn.
    bool drawn(const xcb_damage_notify_event_t* e) {
        const auto it = watched_.find(e->drawable);
        if (it == watched_.end())
            return false;
        Watched& w = it->second;
        if (w.width != e->geometry.width || w.height != e->geometry.height) {
            // Resized before it was drawn whole: its new area counts.
            w.width = e->geometry.width;
            w.height = e->geometry.height;
            w.covered.assign(static_cast<std::size_t>(w.width) * w.height, 0);
            w.left = static_cast<long>(w.width) * w.height;
        }
        const int x1 = std::max(0, static_cast<int>(e->area.x));
        const int y1 = std::max(0, static_cast<int>(e->area.y));
        const int x2 = std::min(w.width, e->area.x + e->area.width);
        const int y2 = std::min(w.height, e->area.y + e->area.height);
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                unsigned char& c = w.covered[static_cast<std::size_t>(y) * w.width + x];
                w.left -= c == 0;
                c = 1;
            }
        return w.left == 0 && w.width > 0;
    }

    void forgetAll() {
        for (const auto& [window, w] : watched_)
            xcb_damage_destroy(connection_, w.damage);
        watched_.clear();
        xcb_flush(connection_);
    }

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
    int damageEvent_ = -1;
    std::map<xcb_window_t, Watched> watched_;
};

struct Run {
    double shownMs = 0;
    double paintedMs = 0;
    double peakMb = 0;
};

Run runOnce(MapWatcher& watcher, const std::vector<std::string>& command,
            const std::string& errPath) {
    const Clock::time_point start = Clock::now();
    // Both programs on the X server, whatever this program was told.
    const pid_t pid = spawn(command, -1, errPath, {"QT_QPA_PLATFORM"});
    Clock::time_point shown, painted;
    if (!watcher.waitPainted(pid, 20000, &shown, &painted)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fail(command[0] + " showed no window, or did not draw it whole; its messages are in " +
             errPath);
    }
    ::usleep(500 * 1000); // it settles
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {toMs(shown - start), toMs(painted - start),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Makes an empty folder (what was there is removed).
void emptyFolder(const std::string& path) {
    std::system(("rm -rf '" + path + "'").c_str());
    if (::mkdir(path.c_str(), 0700) != 0)
        fail("cannot make " + path);
}

// The settings a start leaves when it ends as the operator ends it (SIGTERM,
// as Quit does), for the starts that find their settings kept.
void keepSettings(MapWatcher& watcher, const std::string& config, const std::string& errPath) {
    emptyFolder(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const pid_t pid = spawn({KESTRAP_EXE}, -1, errPath, {"QT_QPA_PLATFORM"});
    Clock::time_point shown, painted;
    if (!watcher.waitPainted(pid, 20000, &shown, &painted))
        fail("kestrap showed no window to keep the settings of");
    ::usleep(500 * 1000);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("kestrap did not end as Quit ends it");
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs <= 0)
        fail("usage: bench_startup [runs]");

    // All start in an empty folder of their own, the user's settings out of
    // it: a first start finds no settings at all, a kept-settings start
    // those a start before it left.
    char folder[] = "/tmp/kestrap-bench-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0)
        fail("cannot make a working folder");
    const std::string base = folder;
    const std::string errPath = base + "/stderr.txt";
    const std::string first = base + "/first", kept = base + "/kept", keptCopy = base + "/kept-copy";

    MapWatcher watcher;
    keepSettings(watcher, keptCopy, errPath);
    struct Program {
        const char* name;
        std::vector<std::string> command;
        const std::string* config; // made fresh before each run
        bool copyKept;
    };
    const Program programs[] = {
        {"kestrap, first start", {KESTRAP_EXE}, &first, false},
        {"kestrap, settings kept", {KESTRAP_EXE}, &kept, true},
        {"minimal Qt program", {MINIMAL_PANEL, KESTRAP_FORM}, &first, false},
    };
    constexpr int kinds = 3;
    const auto runProgram = [&](const Program& p) {
        emptyFolder(*p.config);
        if (p.copyKept)
            std::system(("cp -a '" + keptCopy + "/.' '" + kept + "'").c_str());
        ::setenv("XDG_CONFIG_HOME", p.config->c_str(), 1);
        return runOnce(watcher, p.command, errPath);
    };
    std::vector<double> shown[kinds], painted[kinds], peak[kinds];
    // One run of each first, not counted: the files are then in the cache for
    // all. Then they take turns.
    for (const Program& p : programs)
        runProgram(p);
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < kinds; ++i) {
            const Run run = runProgram(programs[i]);
            shown[i].push_back(run.shownMs);
            painted[i].push_back(run.paintedMs);
            peak[i].push_back(run.peakMb);
        }
    }
    std::system(("rm -rf '" + base + "'").c_str());

    std::printf("Start-up and memory: from exec to the window mapped and to the whole window "
                "first drawn, and the peak resident memory, median of %d runs each, taking "
                "turns\n",
                runs);
    std::printf("(the floor: a minimal Qt program that loads the same form with QUiLoader and "
                "shows it; kestrap with all it does at start, the search for serial ports "
                "included, once with no settings at all and once with those a start before "
                "kept)\n");
    Table table({"program", "shown after", "painted after", "fastest", "slowest", "peak memory",
                 "least", "most", "painted / floor"});
    const int floor = kinds - 1;
    for (int i = 0; i < kinds; ++i) {
        const auto [fast, slow] = std::minmax_element(painted[i].begin(), painted[i].end());
        const auto [least, most] = std::minmax_element(peak[i].begin(), peak[i].end());
        table.add({programs[i].name, fixed(median(shown[i]), 1) + " ms",
                   fixed(median(painted[i]), 1) + " ms", fixed(*fast, 1) + " ms",
                   fixed(*slow, 1) + " ms", fixed(median(peak[i]), 1) + " MB",
                   fixed(*least, 1) + " MB", fixed(*most, 1) + " MB",
                   i == floor ? "" : fixed(median(painted[i]) / median(painted[floor]), 2)});
    }
    table.print();
    std::printf("(fastest and slowest: of the time to the first whole drawing)\n");
    const double firstRatio = median(painted[0]) / median(painted[floor]);
    const double keptRatio = median(painted[1]) / median(painted[floor]);
    const double shownRatio =
        std::max(median(shown[0]), median(shown[1])) / median(shown[floor]);
    const double memoryRatio = std::max(median(peak[0]), median(peak[1])) / median(peak[floor]);
    verdict("first start to the first paint of the whole window within 1.1 times the floor",
            firstRatio <= 1.1, fixed(firstRatio, 2) + " times");
    verdict("start with settings kept to the first paint within 1.1 times the floor",
            keptRatio <= 1.1, fixed(keptRatio, 2) + " times");
    verdict("start-up to the window mapped within 1.2 times the floor", shownRatio <= 1.2,
            fixed(shownRatio, 2) + " times");
    verdict("peak memory within 1.2 times the floor", memoryRatio <= 1.2,
            fixed(memoryRatio, 2) + " times");
    return 0;
}
