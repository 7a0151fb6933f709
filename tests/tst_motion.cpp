// Smooth and safe motion: the plan of a paced move, the settings file, and
// the real panel playing, centring and refusing poses under the speed limit
// and the travel limits, with a pseudo-terminal as the board.

#include "app/motionsettings.h"
#include "app/program.h"
#include "app/shell.h"
#include "control/move.h"
#include "fixture.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "playback/run.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "app/widgets/widgets.h"
#include "steps/generate.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using fixture::intVal;
using fixture::knobAngles;
using fixture::press;
using fixture::writeStep;

using Pose = QList<int>; // an angle for each channel; NO_TARGET for none

// Every byte the panel queues on a port, taken out update by update.
class Sent {
public:
    Sent() {
        SetComTrafficTap([this](int, ComDirection d, const char* b, int n) {
            if (d == COM_SENT)
                pending_.append(b, n);
        });
    }
    ~Sent() { SetComTrafficTap({}); }
    QByteArray take() { return std::exchange(pending_, {}); }

private:
    QByteArray pending_;
};

// The five-byte frames of bytes as (channel, angle); a part that is not such
// a frame fails the test.
QList<ChannelAngle> decode(const QByteArray& bytes) {
    QList<ChannelAngle> frames;
    if (bytes.size() % 5 != 0) {
        QTest::qFail(qPrintable("not whole frames: " + bytes), __FILE__, __LINE__);
        return frames;
    }
    for (int k = 0; k < bytes.size(); k += 5) {
        const QByteArray f = bytes.mid(k, 5);
        bool digits = false;
        const int angle = f.mid(2).toInt(&digits);
        if (f[0] != '#' || f[1] < '0' || f[1] > '5' || !digits)
            QTest::qFail(qPrintable("not a frame: " + f), __FILE__, __LINE__);
        frames.append({f[1] - '0', angle});
    }
    return frames;
}

// Runs the move under way to its end, one tick of the move timer at a time:
// the bytes of each update, the pose's own last.
QList<QByteArray> runMove(Sent& sent) {
    QList<QByteArray> updates;
    for (int guard = 0; guard < 10000 && rte::fireTimer(panelHandle, PANEL_MOVETIMER) == 1; ++guard)
        updates << sent.take();
    return updates;
}

double movePeriod() {
    double s = -1;
    GetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_INTERVAL, &s);
    return s;
}

bool moving() { return fixture::intAttr(PANEL_MOVETIMER, ATTR_ENABLED) == 1; }

// The timers fired one after another send far faster than the line carries;
// a run's step and a centring wait for what is still on its way. The line is
// let empty first, as the time between them would, without turning the event
// loop: the move timer would tick meanwhile.
void lineFree() {
    for (int ms = 0; ms < 5000 && GetOutQLen(ComPort) > 0; ++ms)
        QTest::qSleep(1);
    QCOMPARE(GetOutQLen(ComPort), 0);
}

// Checks intermediate updates from the pose start towards target: each
// channel goes one way, never more than the limit allows in one period, and
// ends within one period of its target; channels without a target or a way
// to go get no frame. Returns each channel's last angle sent.
Pose checkPaced(const Pose& start, const Pose& target, const QList<QByteArray>& updates, int speed,
                double period, bool finished = true) {
    const double allowed = speed * period + 1e-9;
    Pose at = start;
    for (const QByteArray& update : updates) {
        for (const ChannelAngle& f : decode(update)) {
            const int goal = std::clamp(target[f.channel], 0, 180);
            if (target[f.channel] == NO_TARGET || goal == start[f.channel])
                QTest::qFail("a frame for a channel that does not move", __FILE__, __LINE__);
            const int step = f.angle - at[f.channel];
            const int way = goal - at[f.channel];
            if (step == 0 || (step > 0) != (way > 0) || std::abs(step) > std::abs(way))
                QTest::qFail(qPrintable(QStringLiteral("channel %1 goes %2 to %3, its target %4")
                                            .arg(f.channel)
                                            .arg(at[f.channel])
                                            .arg(f.angle)
                                            .arg(goal)),
                             __FILE__, __LINE__);
            if (std::abs(step) > allowed)
                QTest::qFail(qPrintable(QStringLiteral("channel %1 turns %2 degrees in %3 s")
                                            .arg(f.channel)
                                            .arg(step)
                                            .arg(period)),
                             __FILE__, __LINE__);
            at[f.channel] = f.angle;
        }
    }
    for (int c = 0; c < CHANNEL_COUNT && finished; ++c)
        if (target[c] != NO_TARGET && std::abs(std::clamp(target[c], 0, 180) - at[c]) > allowed)
            QTest::qFail(qPrintable(QStringLiteral("channel %1 ends %2 degrees off its target")
                                        .arg(c)
                                        .arg(std::clamp(target[c], 0, 180) - at[c])),
                         __FILE__, __LINE__);
    return at;
}

// A servo board's reading of what it receives, written from the wire format
// alone: '#', a channel digit and three angle digits make a frame; '#',
// channel digits, 'P' and angle digits make a group, a further 'P' starting
// the angle again, which the first byte that cannot continue it ends (the
// carriage return too). Channels 0 to 5 exist. Each move is judged as it
// comes: never beyond a channel's limits, and never further from the
// channel's last angle than the speed allows in the time since, counted up
// to one update of the slowest pacing here (a knob's 50 ms tick): a servo
// that stood still for longer is no slower for it, and would slam to an
// angle sent further away. A servo goes no further than the ends of its
// scale. Time is what the test says has passed: bytes fed together take
// none.
class BoardModel {
public:
    BoardModel(int speed, QList<QPair<int, int>> limits) : speed_(speed), limits_(limits) {
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            angle_[c] = 90; // where the knobs stand at start
    }
    void feed(const QByteArray& bytes, double nowSeconds) {
        static const QRegularExpression frame("^#([0-9])([0-9]{3})$");
        static const QRegularExpression going("^#([0-9]{0,3}|[0-9]+P[0-9P]*)$");
        static const QRegularExpression group("^#([0-9]+)P(?:[0-9P]*P)?([0-9]+)$");
        for (char b : bytes) {
            pending_ += b;
            if (const auto m = frame.match(QString::fromLatin1(pending_)); m.hasMatch()) {
                move(m.captured(1).toInt(), m.captured(2).toInt(), nowSeconds);
                pending_.clear();
            } else if (!going.match(QString::fromLatin1(pending_)).hasMatch()) {
                const QByteArray ended = pending_.chopped(1);
                if (const auto g = group.match(QString::fromLatin1(ended)); g.hasMatch())
                    move(g.captured(1).toInt(), g.captured(2).toInt(), nowSeconds);
                pending_ = b == '#' ? QByteArray("#") : QByteArray();
            }
        }
    }
    int angle(int channel) const { return angle_[channel]; }
    int moves() const { return moves_; }

private:
    void move(int channel, int angle, double now) {
        if (channel >= CHANNEL_COUNT)
            return;
        ++moves_;
        const auto [low, high] = limits_[channel];
        if (angle < low || angle > high)
            QTest::qFail(qPrintable(QStringLiteral("channel %1 sent to %2, beyond %3 to %4")
                                        .arg(channel)
                                        .arg(angle)
                                        .arg(low)
                                        .arg(high)),
                         __FILE__, __LINE__);
        const int turn = std::abs(std::min(angle, 180) - std::min(angle_[channel], 180));
        if (speed_ > 0 && turn > speed_ * std::min(now - when_[channel], 0.05) + 1e-6)
            QTest::qFail(qPrintable(QStringLiteral("channel %1 turns %2 to %3 in %4 s")
                                        .arg(channel)
                                        .arg(angle_[channel])
                                        .arg(angle)
                                        .arg(now - when_[channel])),
                         __FILE__, __LINE__);
        angle_[channel] = angle;
        when_[channel] = now;
    }

    int speed_;
    QList<QPair<int, int>> limits_;
    QByteArray pending_;
    int angle_[CHANNEL_COUNT];
    double when_[CHANNEL_COUNT] = {};
    int moves_ = 0;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void setKnobs(const Pose& pose) {
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        SetCtrlVal(panelHandle, kChannels[c].knob, pose[c]);
}

} // namespace

class MotionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> dir;
    std::unique_ptr<fixture::Board> board;

    // The settings file of the working folder, put in force as at start.
    void settings(const QByteArray& text) {
        writeFile("kestrap.ini", text);
        LoadMotionSettings();
    }
    void linkUp(int baud) {
        fixture::choosePort(board->port);
        QCOMPARE(SetCtrlVal(panelHandle, PANEL_PORTSET, baud), 0);
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
    }

    // A speed limit and a channel's travel limits, as an operator sets them,
    // the line at 115200 baud (so that glides go a degree at a time), and a
    // board that judges what it receives by them.
    BoardModel limitsSet() {
        settings("[motion]\nspeed=60\n[limits]\nchannel3=20,150\n");
        fixture::pressLink();
        linkUp(115200);
        return BoardModel(60, {{0, 180}, {0, 180}, {0, 180}, {20, 150}, {0, 180}, {0, 180}});
    }

private slots:
    void init() {
        dir = std::make_unique<fixture::WorkDir>();
        fixture::startPanel();
        fixture::armUnexpectedPopups();
        board = std::make_unique<fixture::Board>();
        QVERIFY(board->create());
        linkUp(9600);
    }
    void cleanup() {
        const QStringList popups = fixture::endPanelTest();
        board.reset();
        dir.reset();
        Motion = MotionSettings{};
        QVERIFY2(popups.isEmpty(), qPrintable(popups.join('\n')));
    }

    // --- The plan of a move ---

    void plan_data() {
        QTest::addColumn<Pose>("from");
        QTest::addColumn<Pose>("to");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<int>("updates"); // intermediate ones
        const int N = NO_TARGET;
        const Pose zeros{0, 0, 0, 0, 0, 0}, full{180, 180, 180, 180, 180, 180};
        QTest::newRow("no limit") << zeros << full << 0 << 9600 << 0 << 0;
        QTest::newRow("nothing moves") << full << full << 60 << 9600 << 0 << 0;
        QTest::newRow("no target") << zeros << Pose{N, N, N, N, N, N} << 60 << 9600 << 0 << 0;
        // Six channels: 30 bytes an update at 768 bytes a second at most.
        QTest::newRow("six channels, 9600") << zeros << full << 60 << 9600 << 50 << 59;
        QTest::newRow("six channels, 115200") << zeros << full << 60 << 115200 << 17 << 179;
        QTest::newRow("one channel, 9600")
            << zeros << Pose{180, N, N, N, N, N} << 60 << 9600 << 17 << 179;
        QTest::newRow("downwards") << full << Pose{N, N, 0, N, N, N} << 60 << 9600 << 17 << 179;
        QTest::newRow("slow and fast together")
            << Pose{0, 90, 90, 90, 90, 90} << Pose{180, 100, N, 85, N, 90} << 60 << 9600 << 34
            << 89;
        QTest::newRow("beyond the scale")
            << Pose{90, 90, 90, 90, 90, 90} << Pose{N, N, N, 999, -5, N} << 60 << 9600 << 17 << 89;
        QTest::newRow("slow speed") << zeros << Pose{10, N, N, N, N, N} << 7 << 9600 << 143 << 9;
        QTest::newRow("one update does it") << zeros << full << 1000 << 1200 << 313 << 0;
        QTest::newRow("a degree") << zeros << Pose{1, N, N, N, N, N} << 60 << 9600 << 17 << 0;
    }
    void plan() {
        QFETCH(Pose, from);
        QFETCH(Pose, to);
        QFETCH(int, speed);
        QFETCH(int, baud);
        QFETCH(int, periodMs);
        QFETCH(int, updates);
        const MovePlan p = PlanMove(from.constData(), to.constData(), speed, baud);
        QCOMPARE(p.periodMs, periodMs);
        QCOMPARE(int(p.updates.size()), updates);
        QList<QByteArray> bytes;
        for (const auto& update : p.updates) {
            QByteArray b;
            for (const ChannelAngle& f : update)
                b += QStringLiteral("#%1%2")
                         .arg(f.channel)
                         .arg(f.angle, 3, 10, QChar('0'))
                         .toLatin1();
            // Four fifths of a tenth of the baud rate in bytes a second.
            QVERIFY(b.size() * 1000.0 / periodMs <= 0.08 * baud);
            bytes << b;
        }
        if (periodMs > 0)
            checkPaced(from, to, bytes, speed, periodMs / 1000.0);
    }

    // --- The settings file ---

    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("limits");   // the channels with limits
        QTest::addColumn<QString>("problems"); // section, key and value of each
        QTest::newRow("empty") << QByteArray() << 0 << ""
                               << "";
        QTest::newRow("the example")
            << QByteArray("[motion]\nspeed=60\n[limits]\nchannel0=20,160\n") << 60 << "0:20-160"
            << "";
        QTest::newRow("as editors write it")
            << QByteArray("\xEF\xBB\xBF; arm 2\r\n[ motion ]\r\n  speed = 45 \r\n\r\n[limits]\r\n"
                          "# gripper\r\nchannel5 = 10 , 90\r\nchannel2=0,180\r\n")
            << 45 << "5:10-90"
            << "";
        QTest::newRow("the last of a repeated key")
            << QByteArray("[motion]\nspeed=10\nspeed=20\n") << 20 << ""
            << "";
        QTest::newRow("other sections pass")
            << QByteArray("[window]\nspeed=x\nchannel9=1\n[motion]\nspeed=5\n") << 5 << ""
            << "";
        QTest::newRow("speed not a number") << QByteArray("[motion]\nspeed=fast\n") << 0 << ""
                                            << "motion speed=fast";
        QTest::newRow("speed with a fraction") << QByteArray("[motion]\nspeed=60.5\n") << 0 << ""
                                               << "motion speed=60.5";
        QTest::newRow("speed negative") << QByteArray("[motion]\nspeed=-60\n") << 0 << ""
                                        << "motion speed=-60";
        QTest::newRow("speed too high") << QByteArray("[motion]\nspeed=99999999999999\n") << 0 << ""
                                        << "motion speed=99999999999999";
        QTest::newRow("speed empty") << QByteArray("[motion]\nspeed=\n") << 0 << ""
                                     << "motion speed=";
        QTest::newRow("lowest above highest")
            << QByteArray("[limits]\nchannel1=160,20\nchannel2=30,40\n") << 0 << "2:30-40"
            << "limits channel1=160,20";
        QTest::newRow("outside 0..180")
            << QByteArray("[limits]\nchannel3=10,190\nchannel4=-5,90\n") << 0 << ""
            << "limits channel3=10,190|limits channel4=-5,90";
        QTest::newRow("not numbers")
            << QByteArray("[limits]\nchannel0=twenty,160\nchannel1=20\nchannel2=20,160,170\n") << 0
            << ""
            << "limits channel0=twenty,160|limits channel1=20|limits channel2=20,160,170";
        QTest::newRow("unknown channel")
            << QByteArray("[limits]\nchannel6=20,160\nchannel01=20,160\nchannel0=20,160\n") << 0
            << "0:20-160"
            << "limits channel6=20,160|limits channel01=20,160";
        QTest::newRow("unknown key and a line without =")
            << QByteArray("[motion]\nsped=60\n[limits]\nchannel0\n") << 0 << ""
            << "motion sped=60|limits =channel0";
        QTest::newRow("a bad value after a good one")
            << QByteArray("[limits]\nchannel0=20,160\nchannel0=200,10\n") << 0 << ""
            << "limits channel0=200,10";
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(int, speed);
        QFETCH(QString, limits);
        QFETCH(QString, problems);
        std::vector<SettingsProblem> found;
        const MotionSettings s = ParseMotionSettings(text.toStdString(), &found);
        QCOMPARE(s.speed, speed);
        QStringList got;
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if (s.lowest[c] != 0 || s.highest[c] != 180)
                got << QStringLiteral("%1:%2-%3").arg(c).arg(s.lowest[c]).arg(s.highest[c]);
        QCOMPARE(got.join(' '), limits);
        QStringList named;
        for (const SettingsProblem& p : found) {
            named << QString::fromStdString(p.section + " " + p.key + "=" + p.value);
            QVERIFY(!p.why.empty());
        }
        QCOMPARE(named.join('|'), problems);
    }

    // Written afresh, the file keeps whatever is not ours and reads back as
    // the settings written.
    void write_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("no file") << QByteArray()
                                 << QByteArray("[motion]\nspeed=60\n[limits]\nchannel0=20,160\n");
        QTest::newRow("others kept, ours replaced")
            << QByteArray("; my arm\n[window]\nsize=3\n[motion]\n; how fast\nspeed=abc\n[limits]\n"
                          "channel4=1,2\nchannel9=3,4\n[tail]\nx=1")
            << QByteArray("; my arm\n[window]\nsize=3\n[motion]\nspeed=60\n; how fast\n[limits]\n"
                          "channel0=20,160\n[tail]\nx=1\n");
        QTest::newRow("no limits section yet") << QByteArray("[motion]\nspeed=5\n")
                                               << QByteArray("[motion]\nspeed=60\n[limits]\n"
                                                             "channel0=20,160\n");
    }
    void write() {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, written);
        MotionSettings s;
        s.speed = 60;
        s.lowest[0] = 20;
        s.highest[0] = 160;
        const std::string text = WriteMotionSettings(old.toStdString(), s);
        QCOMPARE(QByteArray::fromStdString(text), written);
        std::vector<SettingsProblem> problems;
        const MotionSettings back = ParseMotionSettings(text, &problems);
        QVERIFY(problems.empty());
        QCOMPARE(back.speed, 60);
        QCOMPARE(back.lowest[0], 20);
        QCOMPARE(back.highest[0], 160);
    }

    // At start: one message naming the file and each refused key and value;
    // the rest of the file is in force.
    void badValuesAtStart() {
        fixture::Popups popups;
        settings("[motion]\nspeed=fast\n[limits]\nchannel0=20,160\nchannel7=1,2\n");
        QCOMPARE(popups.seen.size(), 1);
        const QString m = popups.seen[0].second;
        for (const char* part : {"kestrap.ini", "speed=fast", "channel7=1,2"})
            QVERIFY2(m.contains(QLatin1String(part)), qPrintable(m));
        QVERIFY2(m.contains(QDir::toNativeSeparators(QDir::currentPath())), qPrintable(m));
        QCOMPARE(Motion.speed, 0);
        QCOMPARE(Motion.lowest[0], 20);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE0, ATTR_ALLOWED_MIN), 20);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE0, ATTR_ALLOWED_MAX), 160);
    }

    // A settings file that is no file to read: said once, the defaults
    // used, and nothing waits on it.
    void unreadableSettings_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("too large") << "large";
    }
    void unreadableSettings() {
        QFETCH(QString, what);
        settings("[motion]\nspeed=60\n");
        QFile::remove("kestrap.ini");
        if (what == "folder")
            QVERIFY(QDir().mkdir("kestrap.ini"));
        else if (what == "fifo") {
            QString why;
            if (!fixture::makeFifo("kestrap.ini", &why))
                QSKIP(qPrintable(why));
        }
        else
            writeFile("kestrap.ini", "[motion]\nspeed=60\n" + QByteArray(100000, ';'));
        fixture::Popups popups;
        LoadMotionSettings();
        QCOMPARE(popups.seen.size(), 1);
        QVERIFY2(popups.seen[0].second.contains("kestrap.ini"), qPrintable(popups.seen[0].second));
        QCOMPARE(Motion.speed, 0);
    }

    // --- Paced moves on the panel ---

    // A played pose under the limit: intermediate frames at the update rate,
    // then exactly the step's bytes; the knobs follow.
    void playedPose() {
        settings("[motion]\nspeed=60\n");
        const QByteArray text = "#0P0 #1P180 #2P90 #3P45 #5P170 ";
        writeStep(0, text);
        setKnobs({90, 90, 90, 90, 90, 90});
        Sent sent;
        press(PANEL_STEP);
        QVERIFY(moving());
        QCOMPARE(sent.take(), QByteArray()); // nothing before the first update
        const double period = movePeriod();
        // Four channels on the move at 9600 baud: 20 bytes an update, two
        // degrees at a time.
        QCOMPARE(period, 0.034);
        QCOMPARE(fixture::checkedItems(), QList<int>{1});
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_MOVETIMER), 1);
        QCOMPARE(knobAngles(), (Pose{88, 92, 90, 89, 90, 92}));
        QList<QByteArray> updates = QList<QByteArray>{sent.take()} + runMove(sent);
        QVERIFY(!moving());
        QCOMPARE(updates.takeLast(), text + "\r");
        checkPaced({90, 90, 90, 90, 90, 90}, {0, 180, 90, 45, NO_TARGET, 170}, updates, 60, period);
        QCOMPARE(updates.size(), 44);
        QCOMPARE(knobAngles(), (Pose{0, 180, 90, 45, 90, 170}));
        QByteArray all;
        for (const QByteArray& u : updates)
            all += u;
        QCOMPARE(board->read(all.size() + text.size() + 1), all + text + "\r");
    }

    // Centring from a pose: the servos glide to 90, then the 30 bytes.
    void centredPose() {
        settings("[motion]\nspeed=90\n");
        setKnobs({0, 180, 90, 60, 120, 90});
        Sent sent;
        press(PANEL_ALLM);
        const double period = movePeriod();
        QList<QByteArray> updates = runMove(sent);
        QCOMPARE(updates.takeLast(), QByteArray("#0090#1090#2090#3090#4090#5090"));
        checkPaced({0, 180, 90, 60, 120, 90}, {90, 90, 90, 90, 90, 90}, updates, 90, period);
        QCOMPARE(updates.size(), 29); // three degrees an update
        QCOMPARE(knobAngles(), (Pose{90, 90, 90, 90, 90, 90}));
        // Already there: the bytes go at once.
        lineFree();
        press(PANEL_ALLM);
        QVERIFY(!moving());
        QCOMPARE(sent.take(), QByteArray("#0090#1090#2090#3090#4090#5090"));
    }

    // A run whose period is shorter than a move: the next step's move starts
    // where the servos have got to, and the first step's bytes never go.
    void periodShorterThanTheMove() {
        settings("[motion]\nspeed=60\n");
        writeStep(0, "#0P180 ");
        writeStep(1, "#0P0 ");
        setKnobs({0, 90, 90, 90, 90, 90});
        Sent sent;
        press(PANEL_GO);
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
        // 180 degrees at 60 a second, one degree every 17 ms: the notice line
        // says the pose will not be reached, naming the step and the time.
        const QString notice = static_cast<QLabel*>(fixture::widget(PANEL_NOTICE))->text();
        for (const char* part : {"周期 1.00 秒太短", "步骤 1 ", "3.06 秒"})
            QVERIFY2(notice.contains(QString::fromUtf8(part)), qPrintable(notice));
        QList<QByteArray> first;
        for (int k = 0; k < 30; ++k) {
            QCOMPARE(rte::fireTimer(panelHandle, PANEL_MOVETIMER), 1);
            first << sent.take();
        }
        const Pose reached = checkPaced({0, 90, 90, 90, 90, 90}, {180, N(), N(), N(), N(), N()},
                                        first, 60, movePeriod(), false);
        QCOMPARE(reached[0], 30);
        lineFree();
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
        QList<QByteArray> second = runMove(sent);
        QCOMPARE(second.takeLast(), QByteArray("#0P0 \r"));
        checkPaced(reached, {0, N(), N(), N(), N(), N()}, second, 60, movePeriod());
        QCOMPARE(second.size(), 29);
        press(PANEL_GO);
    }

    // STOP, taking the link down, a lost link and Quit end a move where it
    // is: no further frame.
    void endedWhereItIs_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("STOP") << "stop";
        QTest::newRow("disconnect") << "disconnect";
        QTest::newRow("lost link") << "lost";
        QTest::newRow("Quit") << "quit";
        QTest::newRow("a hand on a knob") << "knob";
    }
    void endedWhereItIs() {
        QFETCH(QString, how);
        settings("[motion]\nspeed=60\n");
        writeStep(0, "#0P0 #1P180 ");
        Sent sent;
        if (how == "stop") {
            press(PANEL_GO);
            QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
        } else {
            press(PANEL_STEP);
        }
        for (int k = 0; k < 3; ++k)
            QCOMPARE(rte::fireTimer(panelHandle, PANEL_MOVETIMER), 1);
        const QByteArray before = sent.take();
        QCOMPARE(decode(before).size(), 6);
        fixture::Popups popups;
        if (how == "stop") {
            press(PANEL_GO);
        } else if (how == "disconnect") {
            fixture::pressLink();
        } else if (how == "lost") {
            // The loss is noticed through the event loop, where the move
            // timer would tick meanwhile: its next tick is put off.
            SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_INTERVAL, 3600.0);
            board->pty.close();
            QTRY_COMPARE(fixture::linkState(), 0);
        } else if (how == "knob") {
            QTest::mousePress(fixture::knob(4), Qt::LeftButton, {},
                              fixture::knobPoint(fixture::knob(4), 90));
        } else {
            QUITCBK(panelHandle, PANEL_QUIT, EVENT_COMMIT, nullptr, 0, 0);
        }
        QVERIFY(!moving());
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_MOVETIMER), 0);
        QCOMPARE(sent.take(), QByteArray());
        QCOMPARE(knobAngles()[0], 87);
        if (how == "knob")
            QTest::mouseRelease(fixture::knob(4), Qt::LeftButton, {},
                                fixture::knobPoint(fixture::knob(4), 90));
        if (board->pty.isOpen())
            QCOMPARE(board->readAll(), before);
    }

    // --- Every guard judges the bytes as a board reads them ---

    // Steps played one after another with 单步 under a speed limit and a
    // channel's travel limits, judged by a board's reading of what the
    // pseudo-terminal received: no move beyond a limit, none faster than the
    // speed, the knobs at the angles the board was last sent, and a refused
    // step sending nothing, with one message naming it.
    void playedAsTheBoardReadsThem_data() {
        QTest::addColumn<QList<QByteArray>>("steps");
        QTest::addColumn<Pose>("pose");                   // the knobs at the end
        QTest::addColumn<QList<QStringList>>("refusals"); // what each message names
        const Pose centred{90, 90, 90, 90, 90, 90};
        const auto said = [](std::initializer_list<const char*> parts) {
            QStringList out;
            for (const char* p : parts)
                out << QString::fromUtf8(p);
            return QList<QStringList>{out};
        };
        const QList<QStringList> none;
        QTest::newRow("a group that ends the line, beyond a limit")
            << QList<QByteArray>{"#3P170"} << centred << said({"步骤 1", "通道 3", "170"});
        QTest::newRow("the same with a space after it")
            << QList<QByteArray>{"#3P170 "} << centred << said({"步骤 1", "通道 3", "170"});
        QTest::newRow("a channel named twice, the second time beyond")
            << QList<QByteArray>{"#3P100 #3P170 "} << centred << said({"通道 3", "170"});
        QTest::newRow("a channel named twice at two angles")
            << QList<QByteArray>{"#0P10 #0P170 "} << centred << said({"通道 0", "10", "170"});
        QTest::newRow("a channel named twice at one angle, in both forms")
            << QList<QByteArray>{"#0P45 #0045"} << Pose{45, 90, 90, 90, 90, 90} << none;
        QTest::newRow("a group ending the line, then the next glide from there")
            << QList<QByteArray>{"#0P45#5P120", "#5P60 "} << Pose{45, 90, 90, 90, 90, 60} << none;
        QTest::newRow("a P before any group moves nothing")
            << QList<QByteArray>{"P5#3 "} << centred << none;
        QTest::newRow("leading zeros")
            << QList<QByteArray>{"#03P0150 ", "#003P020"} << Pose{90, 90, 90, 20, 90, 90} << none;
        QTest::newRow("leading zeros, beyond a limit")
            << QList<QByteArray>{"#003P00151 "} << centred << said({"通道 3", "151"});
        QTest::newRow("several P: the last angle counts")
            << QList<QByteArray>{"#3P200P100 #2P1P2P130"} << Pose{90, 90, 130, 100, 90, 90} << none;
        QTest::newRow("a first P starting afresh, beyond a limit")
            << QList<QByteArray>{"#3P100P19 "} << centred << said({"通道 3", "19"});
        QTest::newRow("junk around the groups")
            << QList<QByteArray>{"xx#1P60yy#4P30\xB0z#"} << Pose{90, 60, 90, 90, 30, 90} << none;
        QTest::newRow("a frame beyond a limit among junk")
            << QList<QByteArray>{"ab#3151cd"} << centred << said({"通道 3", "151"});
        QTest::newRow("frames and groups, channels the board lacks")
            << QList<QByteArray>{"#0180#7P10 #3P21 #9180#1000"} << Pose{180, 0, 90, 21, 90, 90}
            << none;
        QTest::newRow("a broken group, then a good one")
            << QList<QByteArray>{"#3P#3P100 #2#2P40"} << Pose{90, 90, 40, 100, 90, 90} << none;
        QTest::newRow("refused twice: the check mark stays")
            << QList<QByteArray>{"#3P10 ", "#3P10 "} << centred
            << said({"步骤 1", "10"}) + said({"步骤 1", "10"});
    }
    void playedAsTheBoardReadsThem() {
        QFETCH(QList<QByteArray>, steps);
        QFETCH(Pose, pose);
        QFETCH(QList<QStringList>, refusals);
        BoardModel model = limitsSet();
        for (int k = 0; k < steps.size(); ++k)
            writeStep(k, steps[k]);
        Sent sent;
        fixture::Popups popups;
        double now = 0;
        QByteArray all;
        for (int k = 0; k < steps.size(); ++k) {
            lineFree();
            press(PANEL_STEP);
            const QByteArray atOnce = sent.take();
            model.feed(atOnce, now);
            all += atOnce;
            while (rte::fireTimer(panelHandle, PANEL_MOVETIMER) == 1) {
                now += movePeriod();
                const QByteArray update = sent.take();
                model.feed(update, now);
                all += update;
            }
            now += 1; // the operator's pause before the next press
        }
        QCOMPARE(board->read(all.size()), all);
        QCOMPARE(board->readAll(), QByteArray());
        QCOMPARE(popups.seen.size(), refusals.size());
        for (int k = 0; k < refusals.size(); ++k)
            for (const QString& part : refusals[k])
                QVERIFY2(popups.seen[k].second.contains(part), qPrintable(popups.seen[k].second));
        if (!refusals.isEmpty())
            QCOMPARE(fixture::checkedItems(), QList<int>{int(steps.size() - refusals.size())});
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            QCOMPARE(knobAngles()[c], pose[c]);
            QCOMPARE(std::clamp(model.angle(c), 0, 180), pose[c]);
        }
    }

    // Knobs turned faster than the speed limit, by keys, by assistive
    // technology and by a drag: the knob shows where the hand put it, its
    // second mark where the servo was sent, and the servo follows at the
    // limit, on after the knob is let go, until the two meet.
    void knobsFollowedAtTheLimit_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Home, then End") << "keys";
        QTest::newRow("assistive technology") << "accessibility";
        QTest::newRow("a fast drag") << "drag";
    }
    void knobsFollowedAtTheLimit() {
        QFETCH(QString, how);
        BoardModel model = limitsSet();
        const int c = how == "drag" ? 3 : 0;
        Knob* k = fixture::knob(c);
        double interval = 0;
        GetCtrlAttribute(panelHandle, kChannels[c].timer, ATTR_INTERVAL, &interval);
        double now = 0;
        Sent sent;
        QByteArray all;
        const auto ticks = [&](int n) {
            for (int i = 0; i < n && fixture::intAttr(kChannels[c].timer, ATTR_ENABLED); ++i) {
                lineFree(); // as the time between two ticks lets it
                rte::fireTimer(panelHandle, kChannels[c].timer);
                now += interval;
                const QByteArray bytes = sent.take();
                model.feed(bytes, now);
                all += bytes;
            }
        };
        int goal = 180;
        if (how == "drag") {
            goal = 150; // the knob stops at the channel's limit
            QTest::mousePress(k, Qt::LeftButton, {}, fixture::knobPoint(k, 90));
            for (int d = 100; d <= 170; d += 10)
                QTest::mouseMove(k, fixture::knobPoint(k, d));
            ticks(2);
            QTest::mouseRelease(k, Qt::LeftButton, {}, fixture::knobPoint(k, 170));
            fixture::runQueuedEvents();
        } else {
            k->setFocus();
            QTest::keyClick(k, Qt::Key_Return);
            if (how == "keys") {
                QTest::keyClick(k, Qt::Key_Home);
                ticks(2);
                QTest::keyClick(k, Qt::Key_End);
            } else {
                QVERIFY(k->setValueAsKey(0));
                ticks(2);
                QVERIFY(k->setValueAsKey(180));
            }
            ticks(2);
            QTest::keyClick(k, Qt::Key_Escape);
        }
        QCOMPARE(intVal(kChannels[c].knob), goal);
        const int sentNow = fixture::intAttr(kChannels[c].knob, ATTR_SENT_VALUE);
        QCOMPARE(sentNow, model.angle(c));
        QVERIFY2(std::abs(goal - sentNow) > 30, qPrintable(QString::number(sentNow)));
        // Let go: the timer runs on until the servo is there, and then stops.
        QCOMPARE(fixture::intAttr(kChannels[c].timer, ATTR_ENABLED), 1);
        ticks(200);
        QCOMPARE(fixture::intAttr(kChannels[c].timer, ATTR_ENABLED), 0);
        QCOMPARE(model.angle(c), goal);
        QCOMPARE(fixture::intAttr(kChannels[c].knob, ATTR_SENT_VALUE), goal);
        QCOMPARE(intVal(kChannels[c].knob), goal);
        QVERIFY(model.moves() >= 20); // three degrees a tick
        QCOMPARE(board->read(all.size()), all);
    }

    // A servo still following its knob stops where it is at STOP, a link
    // taken down, or a step played; a hand on another knob leaves it going.
    void aFollowEnds() {
        settings("[motion]\nspeed=60\n");
        fixture::pressLink();
        linkUp(115200);
        writeStep(0, "#1P100 ");
        Knob* k = fixture::knob(0);
        k->setFocus();
        QTest::keyClick(k, Qt::Key_Return);
        QTest::keyClick(k, Qt::Key_End);
        QTest::keyClick(k, Qt::Key_Escape);
        QCOMPARE(fixture::intAttr(PANEL_TIMER0, ATTR_ENABLED), 1);
        rte::fireTimer(panelHandle, PANEL_TIMER0);
        QCOMPARE(board->read(5), QByteArray("#0093"));
        // Another knob taken and let go: the first servo goes on.
        Knob* other = fixture::knob(2);
        QTest::mousePress(other, Qt::LeftButton, {}, fixture::knobPoint(other, 90));
        QTest::mouseRelease(other, Qt::LeftButton, {}, fixture::knobPoint(other, 90));
        fixture::runQueuedEvents();
        QCOMPARE(fixture::intAttr(PANEL_TIMER0, ATTR_ENABLED), 1);
        rte::fireTimer(panelHandle, PANEL_TIMER0);
        // The timer's own ticks may come in while the release is delivered:
        // three degrees a tick either way.
        const QByteArray more = board->readAll();
        QByteArray expected;
        int at = 93;
        while (expected.size() < std::max<qsizetype>(more.size(), 5))
            expected += "#0" + QByteArray::number(at += 3).rightJustified(3, '0');
        QCOMPARE(more, expected);
        // A played step: the servo stops where it is and the knob shows it.
        lineFree();
        Sent sent;
        press(PANEL_STEP);
        QCOMPARE(fixture::intAttr(PANEL_TIMER0, ATTR_ENABLED), 0);
        QCOMPARE(intVal(PANEL_ANGLE0), 180);
        runMove(sent);
        QCOMPARE(intVal(PANEL_ANGLE0), at);
        QCOMPARE(intVal(PANEL_ANGLE1), 100);
    }

    // --- Travel limits ---

    // A step past a limit sends nothing: a run stops with one message naming
    // the step, the channel and the angle, and the check mark stays.
    void stepPastALimit_data() {
        QTest::addColumn<bool>("run");
        QTest::newRow("single step") << false;
        QTest::newRow("a run") << true;
    }
    void stepPastALimit() {
        QFETCH(bool, run);
        settings("[limits]\nchannel0=20,160\nchannel3=0,100\n");
        writeStep(0, "#0P20 #3P100 ");
        writeStep(1, "#0P60 #3P101 ");
        Sent sent;
        fixture::Popups popups;
        if (run) {
            press(PANEL_GO);
            QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
            lineFree();
            QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
        } else {
            press(PANEL_STEP);
            press(PANEL_STEP);
        }
        QCOMPARE(sent.take(), QByteArray("#0P20 #3P100 \r")); // at a limit is inside it
        QCOMPARE(popups.seen.size(), 1);
        const QString m = popups.seen[0].second;
        for (const char* part : {"步骤 2", "通道 3", "101", "0 到 100"})
            QVERIFY2(m.contains(QString::fromUtf8(part)), qPrintable(m));
        QCOMPARE(m.contains(QString::fromUtf8("自动运行已停止")), run);
        QCOMPARE(intVal(PANEL_GOLED), 0);
        QCOMPARE(fixture::checkedItems(), QList<int>{1});
        QCOMPARE(knobAngles(), (Pose{20, 90, 90, 100, 90, 90}));
        QCOMPARE(board->readAll(), QByteArray("#0P20 #3P100 \r"));
    }

    // The knob's allowed arc, centring and generating a pose that the limits
    // exclude.
    void limitsOnTheKnobsAndTheButtons() {
        settings("[limits]\nchannel2=100,150\n");
        QCOMPARE(fixture::intAttr(PANEL_ANGLE2, ATTR_ALLOWED_MIN), 100);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE2, ATTR_ALLOWED_MAX), 150);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE1, ATTR_ALLOWED_MIN), 0);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE1, ATTR_ALLOWED_MAX), 180);
        fixture::Popups popups;
        press(PANEL_ALLM);
        QCOMPARE(popups.seen.size(), 1);
        QVERIFY2(popups.seen[0].second.contains(QString::fromUtf8("通道 2")),
                 qPrintable(popups.seen[0].second));
        // The knob was at 90 before the limits came.
        std::strcpy(DictBuffer, "#R01");
        press(PANEL_CREAT);
        QCOMPARE(popups.seen.size(), 2);
        QCOMPARE(QByteArray(DictBuffer), QByteArray("#R01"));
        SetCtrlVal(panelHandle, PANEL_ANGLE2, 120);
        press(PANEL_CREAT);
        QCOMPARE(QByteArray(DictBuffer), QByteArray("#0090#1090#2120#3090#4090#5090"));
        QCOMPARE(popups.seen.size(), 2);
        QCOMPARE(board->readAll(), QByteArray());
    }

    // The operator cannot turn a knob past its channel's limits, by drag or
    // by keys; one left outside them (the limits came after it was turned
    // there) may only come back.
    void knobStopsAtItsLimits() {
        settings("[limits]\nchannel2=100,150\n");
        Knob* k = fixture::knob(2);
        SetCtrlVal(panelHandle, PANEL_ANGLE2, 120);
        QTest::mousePress(k, Qt::LeftButton, {}, fixture::knobPoint(k, 120));
        for (int d = 130; d <= 170; d += 10)
            QTest::mouseMove(k, fixture::knobPoint(k, d));
        QCOMPARE(intVal(PANEL_ANGLE2), 150);
        for (int d = 160; d >= 60; d -= 10)
            QTest::mouseMove(k, fixture::knobPoint(k, d));
        QCOMPARE(intVal(PANEL_ANGLE2), 100);
        QTest::mouseRelease(k, Qt::LeftButton, {}, fixture::knobPoint(k, 60));
        QTRY_COMPARE(fixture::intAttr(PANEL_TIMER2, ATTR_ENABLED), 0);
        QCOMPARE(board->readAll().right(5), QByteArray("#2100"));

        SetCtrlVal(panelHandle, PANEL_ANGLE2, 90);
        k->setFocus();
        QTest::keyClick(k, Qt::Key_Return);
        QVERIFY(k->keyTurning());
        QTest::keyClick(k, Qt::Key_Home);
        QCOMPARE(intVal(PANEL_ANGLE2), 90);
        QTest::keyClick(k, Qt::Key_End);
        QCOMPARE(intVal(PANEL_ANGLE2), 150);
        QTest::keyClick(k, Qt::Key_Up);
        QCOMPARE(intVal(PANEL_ANGLE2), 150);
        QVERIFY(!k->setValueAsKey(170) || intVal(PANEL_ANGLE2) == 150);
        QTest::keyClick(k, Qt::Key_Escape);
        QCOMPARE(board->readAll().right(5), QByteArray("#2150"));
    }

    // Opening another program folder puts its settings in force.
    void openingAProgramReadsItsSettings() {
        settings("[motion]\nspeed=60\n");
        QTemporaryDir other;
        writeFile(other.filePath("kestrap.ini"), "[motion]\nspeed=45\n[limits]\nchannel1=10,170\n");
        rte::setMenuHandler([](const QStringList& entries) { return int(entries.size()) - 1; });
        rte::setDirSelectHandler([&](const QString&, const QString&) { return other.path(); });
        OpenProgramCBK(panelHandle, PANEL_OPENPROGRAM, EVENT_COMMIT, nullptr, 0, 0);
        rte::setMenuHandler(nullptr);
        rte::setDirSelectHandler(nullptr);
        QCOMPARE(QDir::currentPath(), QDir(other.path()).canonicalPath());
        QCOMPARE(Motion.speed, 45);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE1, ATTR_ALLOWED_MIN), 10);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE1, ATTR_ALLOWED_MAX), 170);
    }

    // --- The settings dialog ---

    void settingsDialog() {
        writeFile("kestrap.ini", "[window]\nsize=3\n");
        LoadMotionSettings();
        press(PANEL_SETTINGS);
        const int dialog = SettingsPanel();
        QVERIFY(dialog > 0);
        QWidget* window = rte::panelWidget(dialog);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        const auto spin = [dialog](int id) {
            return static_cast<QSpinBox*>(rte::controlWidget(dialog, id));
        };
        QCOMPARE(spin(SETTINGS_SPEED)->value(), 0);
        QCOMPARE(spin(SETTINGS_HIGH0 + 4)->value(), 180);

        spin(SETTINGS_SPEED)->setValue(60);
        spin(SETTINGS_LOW0 + 0)->setValue(150);
        spin(SETTINGS_HIGH0 + 0)->setValue(30);
        fixture::Popups popups;
        press0(dialog, SETTINGS_OK);
        QCOMPARE(popups.seen.size(), 1); // lowest above highest: stays open, nothing written
        QVERIFY(window->isVisible());
        QCOMPARE(readFile("kestrap.ini"), QByteArray("[window]\nsize=3\n"));
        QCOMPARE(Motion.speed, 0);

        spin(SETTINGS_LOW0 + 0)->setValue(20);
        spin(SETTINGS_HIGH0 + 0)->setValue(160);
        press0(dialog, SETTINGS_OK);
        QVERIFY(!window->isVisible());
        QCOMPARE(readFile("kestrap.ini"),
                 QByteArray("[window]\nsize=3\n[motion]\nspeed=60\n[limits]\nchannel0=20,160\n"));
        QCOMPARE(Motion.speed, 60);
        QCOMPARE(fixture::intAttr(PANEL_ANGLE0, ATTR_ALLOWED_MIN), 20);

        // Cancel changes nothing.
        press(PANEL_SETTINGS);
        spin(SETTINGS_SPEED)->setValue(5);
        press0(dialog, SETTINGS_CANCEL);
        QVERIFY(!window->isVisible());
        QCOMPARE(Motion.speed, 60);
        QCOMPARE(popups.seen.size(), 1);

        // Not during a run.
        press(PANEL_GO);
        QCOMPARE(fixture::intAttr(PANEL_SETTINGS, ATTR_DIMMED), 1);
        press(PANEL_GO);
        QCOMPARE(fixture::intAttr(PANEL_SETTINGS, ATTR_DIMMED), 0);
    }

private:
    static int N() { return NO_TARGET; }
    static void press0(int panel, int control) {
        QTest::mouseClick(rte::controlWidget(panel, control), Qt::LeftButton);
    }
};

QTEST_MAIN(MotionTest)
#include "tst_motion.moc"
