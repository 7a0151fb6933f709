// Program folders and remembered settings: the title names the program, 打开程序…
// opens another one (which then plays and saves there), folders that cannot
// be used are refused, the panel finds a program when started where none can
// be, and the port, baud rate, period, window and programs survive a restart.

#include "app/program.h"
#include "app/settings.h"
#include "app/shell.h"
#include "board/simboard.h"
#include "fixture.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kFormTitle = QStringLiteral("Kestrap 舵机控制面板");
const QByteArray kPose = "#0120#1045#2135#3060#4090#5010";

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString title() { return rte::panelWidget(panelHandle)->windowTitle(); }
QString notice() { return static_cast<QLabel*>(fixture::widget(PANEL_NOTICE))->text(); }
QString program() { return QDir::currentPath(); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString itemText(int item) {
    return static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST))->item(item)->text();
}

// A click on a button that the link or a run may have dimmed: what it does
// is the point, not when it can be pressed.
void pressUndimmed(int control) {
    SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, 0);
    fixture::press(control);
}

// Quits as the operator does, inside the event loop, and discards the panel.
void quit() {
    QTimer::singleShot(0, [] { fixture::press(PANEL_QUIT); });
    QCOMPARE(RunUserInterface(), 0);
    fixture::stopPanel();
}

// Stands in for the operator at the menu and the folder chooser: answers
// with what it is given, in order, and keeps what it was offered.
struct Chooser {
    QList<QStringList> menus;
    QList<int> menuAnswers;
    int dialogs = 0;
    QStringList dialogAnswers;
    Chooser() {
        rte::setMenuHandler([this](const QStringList& entries) {
            menus << entries;
            return menuAnswers.isEmpty() ? -1 : menuAnswers.takeFirst();
        });
        rte::setDirSelectHandler([this](const QString&, const QString&) {
            ++dialogs;
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
    }
    ~Chooser() {
        rte::setMenuHandler(nullptr);
        rte::setDirSelectHandler(nullptr);
    }
};

bool isRoot() {
#ifndef _WIN32
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

class ProgramsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> work;
    std::unique_ptr<fixture::Popups> popups;

private slots:
    // The simulated board is the default port where it is built.
    void initTestCase() {
        QString why;
        if (fixture::simulatedBoardBuilt(&why))
            QVERIFY(StartSimulatedBoard() > 0);
    }
    void init() {
        work = std::make_unique<fixture::WorkDir>();
        popups = std::make_unique<fixture::Popups>();
    }
    void cleanup() {
        if (panelHandle > 0)
            fixture::stopPanel();
        popups.reset();
        work.reset();
    }

    void titleNamesTheProgram() {
        fixture::startPanel();
        QCOMPARE(title(), native(work->path()) + " — " + kFormTitle);
        QCOMPARE(RecentPrograms(), std::vector<std::string>{native(work->path()).toStdString()});
    }

    // The second program is what the panel plays and where it saves; the
    // first is left as it was.
    void anotherProgramPlaysAndSavesThere() {
        writeFile(work->file("CODE/00.pavre"), "#R01");
        QTemporaryDir second;
        writeFile(second.filePath("CODE/00.pavre"), "#1P40 ");
        writeFile(second.filePath("CODE/01.pavre"), "#R01");
        fixture::Board board;
        QVERIFY(board.create());
        fixture::startPanel();
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        ComPort = board.port;
        CheckListItem(panelHandle, PANEL_STEPLIST, 4, 1);

        ResetTextBox(panelHandle, PANEL_CODEBOX, "#R07"); // the last program's instruction
        Chooser chooser;
        chooser.dialogAnswers << second.path();
        // Ctrl+O, as the operator would; with no other program used before,
        // the folder chooser opens at once. A shortcut presses its button as
        // a click shows: down, and up a moment later.
        QVERIFY(QTest::qWaitForWindowActive(rte::panelWidget(panelHandle)));
        QTest::keyClick(rte::panelWidget(panelHandle), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(chooser.dialogs, 1);
        QVERIFY(chooser.menus.isEmpty());

        QCOMPARE(program(), second.path());
        QCOMPARE(title(), native(second.path()) + " — " + kFormTitle);
        QVERIFY2(itemText(0).endsWith("  1:40"), qPrintable(itemText(0)));
        QVERIFY2(itemText(1).endsWith("  → 步骤 1"), qPrintable(itemText(1)));
        QCOMPARE(fixture::checkedItems(), QList<int>{0}); // as a start there would have it
        int lines = -1;
        GetNumTextBoxLines(panelHandle, PANEL_CODEBOX, &lines);
        QCOMPARE(lines, 0); // nothing of it can be saved here

        pressUndimmed(PANEL_STEP);
        QCOMPARE(board.read(7), QByteArray("#1P40 \r"));
        QCOMPARE(fixture::knobAngles(), (QList<int>{90, 40, 90, 90, 90, 90}));
        ResetTextBox(panelHandle, PANEL_CODEBOX, kPose.constData());
        pressUndimmed(PANEL_SAVE);
        QCOMPARE(contents(second.filePath("CODE/01.pavre")), kPose);
        QVERIFY2(itemText(1).endsWith("  0:120 1:45 2:135 3:60 4:90 5:10"),
                 qPrintable(itemText(1)));
        QCOMPARE(contents(work->file("CODE/00.pavre")), QByteArray("#R01"));
        QVERIFY(!QFile::exists(work->file("CODE/01.pavre")));
        QCOMPARE(RecentPrograms(), (std::vector<std::string>{native(second.path()).toStdString(),
                                                             native(work->path()).toStdString()}));
        CloseCom(board.port);
        ComPort = 0;
        QVERIFY(popups->seen.isEmpty());
    }

    // The programs used before are offered, the last one first, without the
    // one in use and without those that are gone; the chooser comes last.
    void programsUsedBeforeAreOffered() {
        QTemporaryDir b, c;
        fixture::startPanel();
        Chooser chooser;
        chooser.dialogAnswers << b.path();
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(program(), b.path());

        chooser.menuAnswers << 2;
        chooser.dialogAnswers << c.path();
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(chooser.menus.last(),
                 (QStringList{native(work->path()), "", QStringLiteral("选择文件夹…")}));
        QCOMPARE(program(), c.path());

        QVERIFY(QDir(b.path()).removeRecursively());
        chooser.menuAnswers << 0;
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(chooser.menus.last(),
                 (QStringList{native(work->path()), "", QStringLiteral("选择文件夹…")}));
        QCOMPARE(program(), work->path());
        QCOMPARE(title(), native(work->path()) + " — " + kFormTitle);

        // Closing the menu, or cancelling the chooser, changes nothing.
        chooser.menuAnswers << -1 << 2;
        fixture::press(PANEL_OPENPROGRAM);
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(chooser.dialogs, 3);
        QCOMPARE(program(), work->path());
        QVERIFY(popups->seen.isEmpty());
    }

    // The folder CODE itself, chosen, opens the program it belongs to.
    void theStepsFolderOpensItsProgram() {
        QTemporaryDir b;
        writeFile(b.filePath("CODE/00.pavre"), "#R03");
        fixture::startPanel();
        Chooser chooser;
        chooser.dialogAnswers << b.filePath("CODE");
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(program(), b.path());
        QVERIFY(itemText(0).endsWith("  → 步骤 3"));
    }

    void refused_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing there") << "missing"
                                       << "No such file or directory";
        QTest::newRow("a file") << "file"
                                << "";
        QTest::newRow("CODE is a file") << "CODE file" << QStringLiteral("其中的 CODE 不是文件夹");
#ifndef _WIN32
        QTest::newRow("may not be written, no CODE") << "read-only"
                                                     << "Permission denied";
        QTest::newRow("may not be entered") << "closed"
                                            << "Permission denied";
#endif
    }
    void refused() {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir place;
        QString folder = place.filePath("program");
        if (what == "file") {
            writeFile(folder, "not a folder");
            // The system's own words for it: "Not a directory" on POSIX systems.
            std::error_code ec;
            std::filesystem::current_path(QFile::encodeName(folder).toStdString(), ec);
            reason = QString::fromStdString(ec.message());
            QVERIFY(ec);
        } else if (what == "CODE file")
            writeFile(folder + "/CODE", "not a folder");
        else if (what != "missing")
            QVERIFY(QDir().mkpath(folder));
#ifndef _WIN32
        if (what == "read-only" || what == "closed") {
            if (isRoot())
                QSKIP("root may write and enter any folder");
            QVERIFY(::chmod(folder.toLocal8Bit().constData(), what == "closed" ? 0600 : 0500) == 0);
        }
#endif
        fixture::startPanel();
        const QString before = title();
        Chooser chooser;
        chooser.dialogAnswers << folder;
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(popups->seen.size(), 1);
        QCOMPARE(popups->seen[0].first, QStringLiteral("打开程序"));
        QCOMPARE(popups->seen[0].second,
                 QStringLiteral("无法打开程序文件夹 ") + native(folder) + "：" + reason);
        QCOMPARE(program(), work->path());
        QCOMPARE(title(), before);
        QCOMPARE(RecentPrograms(), std::vector<std::string>{native(work->path()).toStdString()});
#ifndef _WIN32
        ::chmod(folder.toLocal8Bit().constData(), 0700);
#endif
    }

    // Another program is not opened under a running one.
    void notDuringARun() {
        fixture::startPanel();
        Chooser chooser;
        chooser.dialogAnswers << QDir::tempPath();
        pressUndimmed(PANEL_GO);
        QCOMPARE(fixture::intAttr(PANEL_OPENPROGRAM, ATTR_DIMMED), 1);
        OpenProgramCBK(panelHandle, PANEL_OPENPROGRAM, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(chooser.dialogs, 0);
        QCOMPARE(program(), work->path());
        fixture::press(PANEL_GO); // STOP
        QCOMPARE(fixture::intAttr(PANEL_OPENPROGRAM, ATTR_DIMMED), 0);
    }

    // Where the panel starts, and the program it opens there.
    void startFolder_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("before"); // the program used before, if any
        QTest::addColumn<QString>("opened");
        QTest::newRow("a folder of the user's") << "work"
                                                << "last"
                                                << "work";
        QTest::newRow("a folder holding CODE") << "code"
                                               << "last"
                                               << "code";
        QTest::newRow("the root folder, a program used before") << "/"
                                                                << "last"
                                                                << "last";
        QTest::newRow("the root folder, no program used before") << "/"
                                                                 << ""
                                                                 << "documents";
        QTest::newRow("the root folder, the last program gone") << "/"
                                                                << "gone"
                                                                << "documents";
        // Where a double-click on the program starts it (Windows).
        QTest::newRow("the program's own folder, a program used before") << "program"
                                                                         << "last"
                                                                         << "last";
        QTest::newRow("the program's own folder, no program used before") << "program"
                                                                          << ""
                                                                          << "documents";
#ifndef _WIN32
        QTest::newRow("a folder the user may not write") << "read-only"
                                                         << "last"
                                                         << "last";
#endif
    }
    void startFolder() {
        QFETCH(QString, start);
        QFETCH(QString, before);
        QFETCH(QString, opened);
        fixture::Home home;
        QTemporaryDir last;
        fixture::startPanel();
        if (!before.isEmpty()) {
            Chooser chooser;
            chooser.dialogAnswers << last.path();
            fixture::press(PANEL_OPENPROGRAM);
            QCOMPARE(program(), last.path());
        }
        fixture::stopPanel();
        if (before.isEmpty())
            QFile::remove(fixture::settingsFile());
        if (before == "gone") {
            QVERIFY(QDir::setCurrent(work->path())); // Windows removes no folder in use
            QVERIFY(QDir(last.path()).removeRecursively());
        }
        QString folder = start == "/"         ? QDir::rootPath()
                         : start == "program" ? QCoreApplication::applicationDirPath()
                                              : work->path();
        if (start == "code")
            QVERIFY(QDir().mkpath(work->file("CODE")));
        if (start == "read-only") {
            if (isRoot())
                QSKIP("root may write in any folder");
            QFile::setPermissions(work->path(), QFile::ReadOwner | QFile::ExeOwner);
        }
        QVERIFY(QDir::setCurrent(folder));
        fixture::restartPanel();
        const QString expected = opened == "last"        ? last.path()
                                 : opened == "documents" ? home.documents() + "/Kestrap"
                                                         : work->path();
        QCOMPARE(program(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(title(), native(expected) + " — " + kFormTitle);
        QCOMPARE(RecentPrograms().front(), native(expected).toStdString());
        QVERIFY(!QFile::exists(QDir(folder).filePath("CODE")) || start == "code");
        QFile::setPermissions(work->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(popups->seen.isEmpty());
    }

    // A save where CODE cannot be made names the folder and the real reason.
    void saveWhereCodeCannotBeMade() {
        QString why;
        if (!fixture::folderPermissionsApply(&why))
            QSKIP(qPrintable(why));
        fixture::startPanel();
        QFile::setPermissions(work->path(), QFile::ReadOwner | QFile::ExeOwner);
        ResetTextBox(panelHandle, PANEL_CODEBOX, kPose.constData());
        pressUndimmed(PANEL_SAVE);
        QFile::setPermissions(work->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(popups->seen.size(), 1);
        QCOMPARE(popups->seen[0].second, QStringLiteral("无法保存步骤文件 ") +
                                             native("CODE/00.pavre") + "：无法创建文件夹 " +
                                             native(work->file("CODE")) + "：Permission denied");
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
    }

    // What the operator set is there again at the next start; a port that
    // has gone since is not chosen, and the default stands.
    void settingsSurviveARestart() {
        fixture::startPanel();
        // The port chosen with none remembered: the simulated board where
        // there is one, else whatever the machine's ports make it (under
        // Wine, those of the other tests, which come and go meanwhile).
        QString why;
        const bool simulated = fixture::simulatedBoardBuilt(&why);
        if (simulated)
            QCOMPARE(fixture::intVal(PANEL_COMPORT), SimulatedBoardPort());
        fixture::PluggedPort plugged;
        QVERIFY(plugged.plug(work->path()));
        const int port = plugged.port;
        QCOMPARE(SetCtrlVal(panelHandle, PANEL_COMPORT, port), 0);
        QCOMPARE(SetCtrlVal(panelHandle, PANEL_PORTSET, 115200), 0);
        QCOMPARE(SetCtrlVal(panelHandle, PANEL_PERIOD, 0.35), 0);
        rte::panelWidget(panelHandle)->resize(1010, 720);
        quit();

        fixture::restartPanel();
        QCOMPARE(fixture::intVal(PANEL_COMPORT), port);
        QCOMPARE(fixture::intVal(PANEL_PORTSET), 115200);
        double period = 0;
        GetCtrlVal(panelHandle, PANEL_PERIOD, &period);
        QCOMPARE(period, 0.35);
        QCOMPARE(rte::panelWidget(panelHandle)->size(), QSize(1010, 720));
        QCOMPARE(program(), work->path());
        QCOMPARE(fixture::linkState(), 0); // the link-down look, as ever
        QCOMPARE(fixture::intAttr(PANEL_SAVE, ATTR_DIMMED), 1);
        quit();

        const std::string device = ComPortDevice(port);
        QVERIFY(plugged.unplug());
        fixture::restartPanel();
        QVERIFY(FindComPort(device.c_str()) <= 0);
        if (simulated)
            QCOMPARE(fixture::intVal(PANEL_COMPORT), SimulatedBoardPort());
        QCOMPARE(fixture::intVal(PANEL_PORTSET), 115200);
        quit();
        // The simulated board is kept as no port: its device is new each run.
        char kept[256] = "?";
        if (SimulatedBoardPort() > 0)
            QCOMPARE(GetUserSetting("link/port", kept, sizeof kept), 0);
        QVERIFY(popups->seen.isEmpty());
    }

    // With no file named for them, the settings go where the system keeps a
    // user's settings (on Windows the roaming application data, which
    // follows the user), in a folder named after the program.
    void settingsKeptWhereTheUserKeepsThem() {
        fixture::Home home;
        fixture::startPanel();
        fixture::stopPanel();
        SetUserSettingsFile(nullptr);
        QCOMPARE(SetUserSetting("link/baud", "115200"), 0);
        const QString name = QCoreApplication::applicationName();
        const QString expected = home.settings() + "/" + name + "/" + name.toLower() + ".ini";
        const bool there = QFileInfo(expected).isFile();
        SetUserSettingsFile(fixture::settingsFile().toLocal8Bit().constData());
        QVERIFY2(there, qPrintable(expected));
        QVERIFY(contents(expected).contains("baud=115200"));
    }

    // Values that the panel did not write are left aside: the form's own stand.
    void settingsThatMakeNoSense() {
        fixture::startPanel();
        fixture::stopPanel();
        SetUserSetting("link/port", "/nonexistent/ttyUSB0");
        SetUserSetting("link/baud", "12345");
        SetUserSetting("run/periodMs", "-500");
        SetUserSetting("window/geometry", "not a geometry");
        SetUserSetting("programs/recent1", "/nonexistent/program");
        fixture::restartPanel();
        QVERIFY(ComPortDevice(fixture::intVal(PANEL_COMPORT)) != "/nonexistent/ttyUSB0");
        QString why;
        if (fixture::simulatedBoardBuilt(&why))
            QCOMPARE(fixture::intVal(PANEL_COMPORT), SimulatedBoardPort());
        QCOMPARE(fixture::intVal(PANEL_PORTSET), 9600);
        double period = 0;
        GetCtrlVal(panelHandle, PANEL_PERIOD, &period);
        QCOMPARE(period, 1.0);
        QCOMPARE(program(), work->path());
        fixture::stopPanel();
        SetUserSetting("run/periodMs", "10"); // below the shortest period
        fixture::restartPanel();
        GetCtrlVal(panelHandle, PANEL_PERIOD, &period);
        QCOMPARE(period, 0.05);
    }

    // A settings store that is no plain small file is neither read (start-up
    // does not wait on it) nor written, and one whose lock is in the way is
    // not written: nothing waits on the lock, and the notice line says once
    // that the settings are not kept. A lock left by a program that has
    // ended is taken over.
    void settingsStoreInTheWay_data() {
        QTest::addColumn<QString>("as");
        QTest::addColumn<bool>("kept");
#ifndef _WIN32
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("a lock held by another program") << "held lock" << false;
        QTest::newRow("a lock left by a program on another machine") << "stale lock" << true;
#endif
        QTest::newRow("huge file") << "huge" << false;
        QTest::newRow("a folder in place of its lock") << "lock folder" << false;
    }
    void settingsStoreInTheWay() {
        QFETCH(QString, as);
        QFETCH(bool, kept);
        fixture::startPanel();
        fixture::stopPanel();
        const QString file = fixture::settingsFile();
        const QString lock = file + ".lock";
        QFile::remove(file);
        const QByteArray huge = "[link]\nbaud=115200\n" + QByteArray(1 << 20, '#');
        const QByteArray staleLock = "99999999\nkestrap\nanother-machine\n";
#ifndef _WIN32
        if (as == "fifo")
            QCOMPARE(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
        int holder = -1;
        if (as == "held lock") {
            holder = ::open(lock.toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
            QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);
        }
#endif
        if (as == "stale lock")
            writeFile(lock, staleLock);
        if (as == "huge")
            writeFile(file, huge);
        if (as == "lock folder")
            QVERIFY(QDir().mkpath(lock));
        fixture::restartPanel();
        QCOMPARE(fixture::intVal(PANEL_PORTSET), 9600);
        const QString said = notice();
        if (kept) {
            QCOMPARE(said, QString());
        } else {
            QVERIFY2(said.startsWith("面板的设置无法保存（" + native(file)) &&
                         said.endsWith("下次启动时不会恢复这次的设置。"),
                     qPrintable(said));
            std::string problem;
            QVERIFY(GetUserSettingsProblem(&problem, nullptr) < 0);
            QCOMPARE(QString::fromStdString(problem),
                     as == "fifo" || as == "huge" ? native(file) : native(lock));
        }
        SetCtrlVal(panelHandle, PANEL_NOTICE, "");
        SetCtrlVal(panelHandle, PANEL_PORTSET, 19200);
        KeepSettings();
        QCOMPARE(notice(), QString()); // said once a run
        quit();
        fixture::restartPanel();
        QCOMPARE(fixture::intVal(PANEL_PORTSET), kept ? 19200 : 9600);
        QCOMPARE(notice(), said); // and again at the next start, while it stays in the way
        fixture::stopPanel();
        if (as == "huge")
            QCOMPARE(contents(file), huge);
        else if (!kept)
            QVERIFY(!QFileInfo(file).isFile());
        if (as == "lock folder")
            QVERIFY(QFileInfo(lock).isDir());
        if (as == "stale lock")
            QVERIFY(!QFileInfo::exists(lock));
#ifndef _WIN32
        if (holder >= 0) {
            QVERIFY(QFileInfo(lock).isFile());
            ::close(holder);
        }
#endif
        QVERIFY(popups->seen.isEmpty());
    }
};

QTEST_MAIN(ProgramsTest)
#include "tst_programs.moc"
