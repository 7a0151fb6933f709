// kestrap-play, the real program, on pseudo-terminals: the bytes and the
// spacing of the panel's GO, a clean stop on a signal, each exit status,
// --check against broken programs, and a start with no display at all.

#include "fixture.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Steps = QMap<int, QByteArray>;

// What reaches the far side of a pseudo-terminal, each chunk with the time
// it came, read by a thread of its own so that the event loop of the panel
// under test does not delay the reading.
class Listener {
public:
    explicit Listener(int fd) : fd_(fd), began_(Clock::now()) {
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN))
                    continue;
                char chunk[512];
                const ssize_t n = ::read(fd_, chunk, sizeof chunk);
                if (n <= 0)
                    continue;
                const double at = std::chrono::duration<double>(Clock::now() - began_).count();
                const std::lock_guard<std::mutex> lock(mutex_);
                for (ssize_t k = 0; k < n; ++k) {
                    bytes_ += chunk[k];
                    if (chunk[k] == '\r')
                        stepEnds_.push_back(at);
                }
            }
        });
    }
    ~Listener() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    QByteArray bytes() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }
    // When each step's carriage return came, in seconds.
    std::vector<double> stepEnds() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stepEnds_;
    }

private:
    int fd_;
    Clock::time_point began_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    QByteArray bytes_;
    std::vector<double> stepEnds_;
};

// A program folder of its own, with its steps (by step index) and settings.
struct Program {
    QTemporaryDir dir;
    explicit Program(const QMap<int, QByteArray>& steps, const QByteArray& settings = {}) {
        QDir(dir.path()).mkdir(QStringLiteral("CODE"));
        for (auto it = steps.begin(); it != steps.end(); ++it) {
            QFile f(dir.filePath(QStringLiteral("CODE/%1.pavre").arg(it.key(), 2, 10, QChar('0'))));
            if (f.open(QIODevice::WriteOnly))
                f.write(it.value());
        }
        if (!settings.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("kestrap.ini")));
            if (f.open(QIODevice::WriteOnly))
                f.write(settings);
        }
    }
    QString path() const { return dir.path(); }
};

// kestrap-play as a user starts it: no display, and speaking the program's
// own language whatever the user chose at the panel.
struct Player {
    QProcess process;
    explicit Player(const QString& folder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("KESTRAP_LANGUAGE"), QStringLiteral("zh_CN"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
    }
    void start(const QStringList& arguments) {
        process.start(QStringLiteral(KESTRAP_PLAY_EXE), arguments);
    }
    // Runs to its end; its exit status.
    int run(const QStringList& arguments, int timeoutMs = 20000) {
        start(arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    QString out() { return QString::fromUtf8(process.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(process.readAllStandardError()); }
};

QString slave(const PseudoTerminal& pty) { return QString::fromStdString(pty.slavePath()); }

// A board's end of its line that kestrap-play, started meanwhile, does not
// hold as well: closing it then hangs the line up for the player.
PseudoTerminal& ownEnd(fixture::Board& board) {
    ::fcntl(board.pty.masterFd(), F_SETFD, FD_CLOEXEC);
    return board.pty;
}

// The lock file a program holds while it has the device open.
QString lockFileOf(const PseudoTerminal& pty) {
    QString name = slave(pty).mid(QStringLiteral("/dev/").size());
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("/var/lock/LCK..") + name;
}

} // namespace

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    // The same program, period and settings played by the panel's GO and by
    // kestrap-play: byte for byte the same, the steps as far apart. Under the
    // speed limit the glides' frames are part of what must match.
    void sameAsTheRunOfThePanel_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<double>("period");
        QTest::newRow("no limits") << QByteArray() << 0.2;
        QTest::newRow("speed limit") << QByteArray("[motion]\nspeed=300\n") << 0.7;
    }
    void sameAsTheRunOfThePanel() {
        QFETCH(QByteArray, settings);
        QFETCH(double, period);
        const QMap<int, QByteArray> steps{{0, "#0090#1090#2090#3090#4090#5090"},
                                          {1, "#0P150 #1P45 #5P10 "},
                                          {2, ""},
                                          {3, "#0030#1120#2090#3090#4090#5170"},
                                          {4, "#R02"}};
        const int count = 8; // steps 1, 2, 3, 4, 5 (the jump), 2, 3, 4
        const int sent = 5;  // of them with bytes

        // The panel: GO, and STOP once the last of them is out.
        fixture::WorkDir work;
        for (auto it = steps.begin(); it != steps.end(); ++it)
            fixture::writeStep(it.key(), it.value());
        if (!settings.isEmpty()) {
            QFile f(work.file(QStringLiteral("kestrap.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        fixture::startPanel();
        fixture::Board board;
        QVERIFY(board.create());
        fixture::choosePort(board.port);
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        SetCtrlVal(panelHandle, PANEL_PERIOD, period);
        Listener atPanel(board.pty.masterFd());
        fixture::press(PANEL_GO);
        QTRY_VERIFY_WITH_TIMEOUT(atPanel.stepEnds().size() >= std::size_t(sent), 20000);
        fixture::press(PANEL_GO);
        QTest::qWait(int(period * 1000) + 100);
        atPanel.stop();
        QCOMPARE(fixture::endPanelTest(), QStringList());

        // kestrap-play on a pseudo-terminal of its own.
        Program program(steps, settings);
        fixture::Board playerBoard;
        QVERIFY(playerBoard.create());
        PseudoTerminal& pty = ownEnd(playerBoard);
        Listener atPlayer(pty.masterFd());
        Player player(program.path());
        QCOMPARE(player.run({"--port", slave(pty), "--period", QString::number(period), "--steps",
                             QString::number(count)}),
                 0);
        QTest::qWait(100);
        atPlayer.stop();

        QCOMPARE(atPlayer.bytes(), atPanel.bytes());
        const std::vector<double> a = atPanel.stepEnds(), b = atPlayer.stepEnds();
        QCOMPARE(b.size(), std::size_t(sent));
        QCOMPARE(a.size(), std::size_t(sent));
        // Another period, or a tick that plays no step or two, puts a step
        // end a period or more away from the panel's. Less than half of one
        // is the two programs' own scheduling, which a loaded machine makes
        // late by tens of milliseconds now and then, the first step's end as
        // well as any other.
        for (std::size_t k = 1; k < a.size(); ++k)
            QVERIFY2(std::abs((a[k] - a[0]) - (b[k] - b[0])) < period / 2,
                     qPrintable(QStringLiteral(
                                    "step end %1: panel %2 s, kestrap-play %3 s after the first")
                                    .arg(k)
                                    .arg(a[k] - a[0])
                                    .arg(b[k] - b[0])));
        // A line per step executed, the jump among them.
        const QStringList lines = player.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), count);
        QVERIFY2(lines[4].contains(QStringLiteral("步骤 5  → 步骤 2")), qPrintable(lines[4]));
    }

    // A request to stop never cuts a step: a step that takes 0.75 s on the
    // line at 1200 baud goes out whole, and nothing after it; a glide stops
    // after a whole frame and its pose is not sent. The port is closed and its
    // lock let go.
    void signalDuringALongStep_data() {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("signal");
        QByteArray longStep = "#0P10 ";
        while (longStep.size() < 90)
            longStep += "#1090";
        longStep = longStep.left(90);
        QTest::newRow("SIGINT in a long step") << longStep << QByteArray() << SIGINT;
        QTest::newRow("SIGTERM in a long step") << longStep << QByteArray() << SIGTERM;
        QTest::newRow("SIGTERM in a glide")
            << QByteArray("#0P0 #1P180 ") << QByteArray("[motion]\nspeed=20\n") << SIGTERM;
    }
    void signalDuringALongStep() {
        QFETCH(QByteArray, step);
        QFETCH(QByteArray, settings);
        QFETCH(int, signal);
        Program program({{0, step}, {1, step}}, settings);
        fixture::Board board;
        QVERIFY(board.create());
        PseudoTerminal& pty = ownEnd(board);
        Listener far(pty.masterFd());
        Player player(program.path());
        player.start({"--port", slave(pty), "--baud", "1200", "--period", "0.05"});
        QVERIFY(player.process.waitForStarted());
        // The line of the first step is out once its bytes are on their way.
        QTRY_VERIFY_WITH_TIMEOUT(player.process.canReadLine(), 10000);
        QTest::qWait(400); // a glide has sent its first frames by then
        ::kill(static_cast<pid_t>(player.process.processId()), signal);
        QVERIFY(player.process.waitForFinished(10000));
        QCOMPARE(player.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.process.exitCode(), 0);
        QTest::qWait(100);
        far.stop();
        const QByteArray got = far.bytes();
        if (settings.isEmpty()) {
            QCOMPARE(got, step + '\r');
        } else {
            // Whole frames of the glide, no more, and not the pose.
            QVERIFY(!got.isEmpty());
            QCOMPARE(got.size() % 5, 0);
            QVERIFY(!got.contains('\r'));
        }
        QVERIFY2(!QFileInfo::exists(lockFileOf(pty)), qPrintable(lockFileOf(pty)));
    }

    // Each way of ending has its own exit status and says why in one line.
    void exitStatuses() {
        Program good({{0, "#0090#1090#2090#3090#4090#5090"}});
        {
            Player player(good.path());
            QCOMPARE(player.run({"--port", "/nonexistent/tty"}), 4);
            const QString err = player.err();
            QCOMPARE(err.count(QLatin1Char('\n')), 1);
            QVERIFY2(err.contains(QStringLiteral("无法打开串口 /nonexistent/tty")),
                     qPrintable(err));
        }
        {
            // The far side goes away in the middle of the run.
            fixture::Board board;
            QVERIFY(board.create());
            PseudoTerminal& pty = ownEnd(board);
            Player player(good.path());
            player.start({"--port", slave(pty), "--period", "0.1"});
            QTRY_VERIFY_WITH_TIMEOUT(player.process.canReadLine(), 10000);
            pty.close();
            QVERIFY(player.process.waitForFinished(10000));
            QCOMPARE(player.process.exitCode(), 5);
            const QString err = player.err();
            QVERIFY2(err.contains(QStringLiteral("的连接中断了")), qPrintable(err));
        }
        {
            // A step beyond a travel limit is not sent, and ends the run.
            Program refused({{0, "#0P90 "}, {1, "#3P101 "}}, "[limits]\nchannel3=0,100\n");
            fixture::Board board;
            QVERIFY(board.create());
            PseudoTerminal& pty = ownEnd(board);
            Listener far(pty.masterFd());
            Player player(refused.path());
            QCOMPARE(player.run({"--port", slave(pty), "--period", "0.05"}), 6);
            far.stop();
            QCOMPARE(far.bytes(), QByteArray("#0P90 \r"));
            const QString err = player.err();
            QVERIFY2(err.contains(QStringLiteral("要把通道 3 转到 101 度")), qPrintable(err));
        }
        {
            Player player(QDir::tempPath());
            QCOMPARE(player.run({"--check", "no-such-program-folder-of-kestrap"}), 3);
            QVERIFY(player.err().contains(QStringLiteral("无法打开程序文件夹")));
        }
    }

    void badOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown") << QStringList{"--loop"} << "--loop";
        QTest::newRow("no value") << QStringList{"--check", "--period"} << "--period";
        QTest::newRow("period too short") << QStringList{"--check", "--period", "0.01"} << "0.01";
        QTest::newRow("period in words") << QStringList{"--check", "--period=one"} << "one";
        QTest::newRow("a rate the panel does not offer")
            << QStringList{"--check", "--baud", "1000"} << "1000";
        QTest::newRow("step 21") << QStringList{"--check", "--from", "21"} << "21";
        QTest::newRow("steps and for")
            << QStringList{"--check", "--steps", "2", "--for", "3"} << "--for";
        QTest::newRow("no port") << QStringList{} << "--port";
        QTest::newRow("two folders") << QStringList{"--check", "a", "b"} << "b";
    }
    void badOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        Program program({});
        Player player(program.path());
        QCOMPARE(player.run(arguments), 2);
        const QString err = player.err();
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY(player.out().isEmpty());
    }

    // Every problem of a broken program, one line each, before anything
    // moves; nothing at all for a sound one.
    void check_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("lines");
        const QByteArray pose = "#0090#1090#2090#3090#4090#5090";
        QTest::newRow("sound") << Steps{{0, pose}, {1, "#0P10 "}, {2, "#R01"}} << QByteArray()
                               << QStringList() << QStringList();
        QTest::newRow("over-long step")
            << Steps{{0, pose + QByteArray(70, ' ')}, {1, "#R01"}} << QByteArray() << QStringList()
            << QStringList{
                   "步骤 1（CODE/00.pavre）的第一行超过 90 个字节，只有前 90 个字节会发出。"};
        QTest::newRow("jump to an empty step")
            << Steps{{0, pose}, {1, "#R04"}, {3, ""}} << QByteArray() << QStringList()
            << QStringList{"步骤 2（CODE/01.pavre）跳到步骤 4，但步骤 4 是空的。"};
        QTest::newRow("jump to a missing step")
            << Steps{{0, pose}, {1, "#R01"}, {2, "#R09"}} << QByteArray()
            << QStringList{"--from", "3"}
            << QStringList{
                   "步骤 3（CODE/02.pavre）跳到步骤 9，但步骤 9 没有文件（CODE/08.pavre）。"};
        QTest::newRow("jump to no step of the list")
            << Steps{{0, pose}, {1, "#R00"}} << QByteArray() << QStringList()
            << QStringList{
                   "步骤 2（CODE/01.pavre）跳到步骤 0，列表中没有这一步：运行会一直停在步骤 2。",
                   "从步骤 1 开始的运行最后一直重复 步骤 2，其中没有一步让舵机转动。"};
        QTest::newRow("a step no run reaches")
            << Steps{{0, pose}, {1, "#R01"}, {5, "#3P170 "}} << QByteArray() << QStringList()
            << QStringList{
                   "步骤 6（CODE/05.pavre）里有内容，但从步骤 1 开始的运行永远不会到达它。"};
        QTest::newRow("a loop of jumps")
            << Steps{{0, pose}, {1, "#R04"}, {3, "#R02"}} << QByteArray() << QStringList()
            << QStringList{
                   "从步骤 1 开始的运行最后一直重复 步骤 2 → 步骤 4，其中没有一步让舵机转动。"};
        QTest::newRow("beyond a travel limit, as the board reads it")
            << Steps{{0, "#3P100 #003P0151"}, {1, "#R01"}}
            << QByteArray("[limits]\nchannel3=20,150\n") << QStringList()
            << QStringList{
                   "步骤 1（CODE/00.pavre）要把通道 3 转到 151 度，超出了这个通道的行程限制"
                   "（20 到 150 度）：播放时这一步不会发送，运行会停止。",
                   "从步骤 1 开始的运行最后一直重复 步骤 1 → 步骤 2，其中没有一步让舵机转动。"};
        QTest::newRow("one channel turned twice under the speed limit")
            << Steps{{0, "#0P10 #0P170 "}, {1, "#0P90 "}, {2, "#R01"}}
            << QByteArray("[motion]\nspeed=90\n") << QStringList()
            << QStringList{
                   "步骤 1（CODE/00.pavre）在同一步里先把通道 0 转到 10 度，紧接着又转到 170 度，"
                   "超过速度限制（每秒 90 度）：播放时这一步不会发送，运行会停止。"};
        QTest::newRow("a pose the period cannot reach")
            << Steps{{0, "#0P0 "}, {1, "#0P180 "}, {2, "#R01"}}
            << QByteArray("[motion]\nspeed=60\n") << QStringList{"--period", "2"}
            << QStringList{"周期 2.00 秒太短：在速度限制（每秒 60 度）下，步骤 2 要 3.06 "
                           "秒才能转到它的姿态，"
                           "下一步开始时它还没有到达，它本身的指令也不会发出。"};
        QTest::newRow("settings that cannot be used")
            << Steps{{0, pose}, {1, "#R01"}} << QByteArray("[motion]\nspeed=fast\n")
            << QStringList()
            << QStringList{"[motion] speed=fast：不是整数（应为 0 到 1000 的度/秒，0 表示不限速）"};
    }
    void check() {
        QFETCH(Steps, steps);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, lines);
        Program program(steps, settings);
        Player player(program.path());
        const int status = player.run(QStringList{"--check"} + extra);
        const QStringList out = player.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(status, lines.isEmpty() ? 0 : 1);
        QVERIFY2(player.err().isEmpty(), qPrintable(player.err()));
        for (const QString& line : lines)
            QVERIFY2(std::any_of(out.begin(), out.end(),
                                 [&](const QString& o) { return o.endsWith(line); }),
                     qPrintable(QStringLiteral("missing: %1\ngot:\n%2").arg(line, out.join('\n'))));
        if (lines.isEmpty())
            QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
    }

    // A FIFO at a step's name is not opened (nothing waits on it), and --check
    // says so.
    void checkNeverWaitsOnAFifo() {
        Program program({{0, "#0090#1090#2090#3090#4090#5090"}, {2, "#R01"}});
        QVERIFY(::mkfifo(QFile::encodeName(program.dir.filePath("CODE/01.pavre")).constData(),
                         0600) == 0);
        Player player(program.path());
        QCOMPARE(player.run({"--check"}, 10000), 1);
        QVERIFY(player.out().contains(
            QStringLiteral("步骤 2（CODE/01.pavre）无法读取：它不是普通文件")));
    }

    // On the simulated board's model, no port at all: after each step, where
    // each servo was sent, as the board read every byte before (an angle
    // beyond a servo's travel is its end); jumps as the run takes them.
    void simulateAProgramWithJumps() {
        Program program(
            {{0, "#0P30 #1P150 "}, {1, "#R04"}, {2, "#5P10 "}, {3, "#0P200 #2P0 "}, {4, "#R01"}});
        Player player(program.path());
        QCOMPARE(player.run({"--simulate", "--period", "0.1", "--steps", "6"}), 0);
        QStringList lines = player.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.section(QStringLiteral("  "), 1); // the time since the start left out
        const QStringList expected{
            "步骤 1  0:30 1:150  舵机 0:30 1:150 2:90 3:90 4:90 5:90",
            "步骤 2  → 步骤 4  舵机 0:30 1:150 2:90 3:90 4:90 5:90",
            "步骤 4  0:200 2:0  舵机 0:180 1:150 2:0 3:90 4:90 5:90",
            "步骤 5  → 步骤 1  舵机 0:180 1:150 2:0 3:90 4:90 5:90",
            "步骤 1  0:30 1:150  舵机 0:30 1:150 2:0 3:90 4:90 5:90",
            "步骤 2  → 步骤 4  舵机 0:30 1:150 2:0 3:90 4:90 5:90",
        };
        QCOMPARE(lines, expected);
        QVERIFY2(player.err().isEmpty(), qPrintable(player.err()));
    }

    // With no display, no windowing system at all and nothing of the panel's
    // settings, it plays.
    void playsWithNoDisplay() {
        Program program({{0, "#0120#1090#2090#3090#4090#5090"}, {1, "#R01"}});
        fixture::Board board;
        QVERIFY(board.create());
        PseudoTerminal& pty = ownEnd(board);
        Listener far(pty.masterFd());
        Player player(program.path());
        QProcessEnvironment env = player.process.processEnvironment();
        QTemporaryDir config;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        player.process.setProcessEnvironment(env);
        QCOMPARE(player.run({"--port", slave(pty), "--period", "0.05", "--steps", "3", "--quiet"}),
                 0);
        QVERIFY(player.out().isEmpty());
        QTest::qWait(50);
        far.stop();
        QCOMPARE(far.bytes(), QByteArray("#0120#1090#2090#3090#4090#5090\r").repeated(2));
    }
};

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
