// The program's windows on a real X server under a real window manager,
// which frames them and has its own ideas of where they go: every frame on
// the screen, the board's window beside the panel where there is room, a
// place kept for a larger screen brought back onto this one; the keyboard
// (shortcuts after language changes, Esc and Enter in a dialog, the focus
// after GO and STOP); what a screen reader is told. Run at three screen
// sizes by on_own_display.sh with a window manager, which it names in
// KESTRAP_WINDOW_MANAGER_PID so that the test can make it late.

#include "app/monitor/monitor.h"
#include "app/monitor/monitorwindow.h"
#include "app/motionsettings.h"
#include "app/settings.h"
#include "board/simboard.h"
#include "board/window.h"
#include "fixture.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/accessible.h"
#include "rte/placement.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <xcb/xcb.h>

namespace {

constexpr int kWaitMs = 15000; // for the window manager, on a loaded machine

QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the window's frame is as the X server has it: the toolkit reports a
// window where it was last asked to go until the window manager has moved
// it there, which a busy manager does late, or elsewhere.
QRect frameOnServer(const QWidget* w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !w->windowHandle())
        return {};
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(w->winId());
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!size)
        return {};
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, size->root, 0, 0), nullptr);
    QRect frame;
    if (at)
        frame = QRect(at->dst_x, at->dst_y, size->width, size->height)
                    .marginsAdded(rte::frameMargins(w));
    std::free(size);
    std::free(at);
    return frame;
}

// The window is shown and framed, and its whole frame is on the screen.
bool onScreen(const QWidget* w) {
    if (!w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
        return false;
    const QMargins frame = rte::frameMargins(w);
    return !frame.isNull() && room().contains(frameOnServer(w));
}

// The window manager, stopped for a while as a window opens, frames and
// places the window as late as one on a busy machine does. Never longer
// than the test lives.
class WindowManager {
public:
    explicit WindowManager(int lateMs)
        : pid_(qEnvironmentVariableIntValue("KESTRAP_WINDOW_MANAGER_PID")), lateMs_(lateMs) {}
    ~WindowManager() { resume(); }
    bool known() const { return pid_ > 0; }
    // Called just before a window opens.
    void holdUp() {
        if (lateMs_ <= 0 || pid_ <= 0)
            return;
        ::kill(pid_, SIGSTOP);
        QTimer::singleShot(lateMs_, [pid = pid_] { ::kill(pid, SIGCONT); });
    }

private:
    void resume() {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
    }
    int pid_;
    int lateMs_;
};

// Rows for a window manager that frames at once and for one that is late by
// more than a moment.
void windowManagerRows() {
    QTest::addColumn<int>("lateMs");
    QTest::newRow("prompt window manager") << 0;
    QTest::newRow("late window manager") << 2500;
}

QWidget* panelWindow() { return rte::panelWidget(panelHandle); }

TrafficMonitor* shownMonitor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TrafficMonitor*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// A control's place on the screen, by its window's place on the X server.
QRect screenRect(const QWidget* w) {
    const QWidget* window = w->window();
    const QPoint inside = frameOnServer(window).topLeft() +
                          QPoint(rte::frameMargins(window).left(), rte::frameMargins(window).top());
    return QRect(inside + w->mapTo(window, QPoint(0, 0)), w->size());
}

void chooseLanguage(const QString& language) {
    auto* ring = static_cast<QComboBox*>(fixture::widget(PANEL_LANGUAGE));
    const int target = ring->findData(language);
    QVERIFY(target >= 0);
    while (ring->currentIndex() != target)
        QTest::keyClick(ring, ring->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    fixture::runQueuedEvents();
    QCOMPARE(QString::fromUtf8(GetLanguage()), language);
}

// Runs check on the message box MessagePopup shows once it is framed, then
// closes the box.
void withMessageBox(const Text& message, const std::function<void(QMessageBox*)>& check,
                    WindowManager* manager = nullptr) {
    bool checked = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !onScreen(box))
            return;
        look.stop();
        check(box);
        checked = true;
        box->done(QMessageBox::Ok);
    });
    look.start();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QRect last;
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            last = frameOnServer(box);
            static_cast<QMessageBox*>(box)->done(QMessageBox::Ok);
        }
    });
    giveUp.start(kWaitMs);
    if (manager)
        manager->holdUp();
    MessagePopup(Text::verbatim("Kestrap"), message);
    QVERIFY2(checked, qPrintable("the message box never came fully onto the screen: " +
                                 describe(last)));
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> dir;
    board::BoardWindow* boardWindow = nullptr;

    // The panel has opened: framed and placed on the screen, the window
    // guard done with it, and the active window.
    void waitForPanel() {
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(panelWindow()) && !rte::windowOpening(panelWindow()),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(panelWindow()->isActiveWindow(), kWaitMs);
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager: run it by on_own_display.sh");
        dir = std::make_unique<fixture::WorkDir>();
        QVERIFY(StartSimulatedBoard() > 0);
        boardWindow = board::SimulatedBoardWindow();
    }

    void cleanupTestCase() {
        // The settings dialog, made when it was first opened, goes with the
        // test program.
        if (SettingsPanel() > 0)
            DiscardPanel(SettingsPanel());
    }

    void init() {
        fixture::startPanel();
        PlaceSimulatedBoardBy(panelHandle, kRunControls, 4);
        QCOMPARE(EnableTrafficMonitor(panelHandle, kRunControls, 4), 0);
        waitForPanel();
    }

    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != panelWindow() && w->isVisible() && w != boardWindow)
                w->hide();
        if (fixture::linkState() == 1)
            fixture::pressLink();
        if (boardWindow->isVisible())
            boardWindow->close();
        fixture::stopPanel();
    }

    // Every window that opens has its whole frame on the screen, however
    // late the window manager frames it; the board's window opens beside the
    // panel where the screen has room for both, and otherwise over the panel
    // clear of the run controls and Quit.
    void windowsOpenOnTheScreen_data() { windowManagerRows(); }
    void windowsOpenOnTheScreen() {
        QFETCH(int, lateMs);
        WindowManager manager(lateMs);
        if (lateMs > 0 && !manager.known())
            QSKIP("the window manager's process is not known: run by on_own_display.sh");
        QWidget* panel = panelWindow();
        manager.holdUp();
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen(boardWindow),
                                  qPrintable(describe(frameOnServer(boardWindow))), kWaitMs);
        const QRect board = frameOnServer(boardWindow), shown = frameOnServer(panel);
        if (room().width() >= shown.width() + board.width() + 8) {
            QVERIFY2(!board.intersects(shown),
                     qPrintable(describe(board) + " over the panel at " + describe(shown)));
        } else {
            for (int control : kRunControls)
                QVERIFY2(!board.intersects(screenRect(fixture::widget(control))),
                         qPrintable(fixture::widget(control)->objectName()));
        }
        // Every servo drawn whole, however small the screen.
        for (QWidget* view : boardWindow->findChildren<QWidget*>())
            if (view->accessibleName().startsWith(QStringLiteral("舵机 ")))
                QVERIFY(boardWindow->rect().contains(QRect(view->mapTo(boardWindow, QPoint()), view->size())));

        manager.holdUp();
        QTest::keyClick(panel, Qt::Key_M, Qt::ControlModifier);
        TrafficMonitor* monitor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((monitor = shownMonitor()), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen(monitor), qPrintable(describe(frameOnServer(monitor))),
                                  kWaitMs);
        // Opened after the board's window, it covers neither where the
        // screen has room (below the panel on the large screen), and
        // otherwise only the board's log: never the board's servos, nor a
        // control of the panel that the board's window leaves in sight.
        const QRect over = frameOnServer(monitor), boardFrame = frameOnServer(boardWindow);
        if (room().height() >= 1000)
            QVERIFY2(!over.intersects(boardFrame) && !over.intersects(frameOnServer(panel)),
                     qPrintable(describe(over)));
        QList<QWidget*> inSight{boardWindow->findChild<QLabel*>(QStringLiteral("status"))};
        for (QWidget* view : boardWindow->findChildren<QWidget*>())
            if (view->accessibleName().startsWith(QStringLiteral("舵机 ")))
                inSight << view;
        for (QWidget* control : panel->findChildren<QWidget*>())
            if (control->property("ctrlId").isValid() && control->isVisible() &&
                !boardFrame.intersects(screenRect(control)))
                inSight << control;
        for (QWidget* w : inSight)
            QVERIFY2(w && !over.intersects(screenRect(w)),
                     qPrintable(describe(over) + " over " +
                                (w ? w->objectName() + w->accessibleName() + " at " +
                                         describe(screenRect(w))
                                   : QStringLiteral("?"))));

        manager.holdUp();
        fixture::press(PANEL_SETTINGS);
        QWidget* settings = rte::panelWidget(SettingsPanel());
        QVERIFY(settings);
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen(settings), qPrintable(describe(frameOnServer(settings))),
                                  kWaitMs);
        QTest::keyClick(settings, Qt::Key_Escape);
        QTRY_VERIFY(!settings->isVisible());

        // A message with a long path in it, which must wrap on the screen.
        withMessageBox(
            Text::verbatim("无法打开 /" + std::string(300, 'x') + "：No such file"),
            [](QMessageBox* box) { QVERIFY(room().contains(frameOnServer(box))); }, &manager);
    }

    // A place kept on a larger screen: most of the window below and right of
    // this screen. The next start opens inside the screen, however late the
    // window manager frames it.
    void keptPlaceBroughtOntoASmallerScreen_data() { windowManagerRows(); }
    void keptPlaceBroughtOntoASmallerScreen() {
        QFETCH(int, lateMs);
        WindowManager manager(lateMs);
        if (lateMs > 0 && !manager.known())
            QSKIP("the window manager's process is not known: run by on_own_display.sh");
        QWidget* panel = panelWindow();
        const QRect r = room();
        panel->move(r.right() - 250, r.bottom() - 200);
        QTRY_VERIFY_WITH_TIMEOUT(!r.contains(frameOnServer(panel)), kWaitMs);
        KeepSettings();
        fixture::stopPanel();
        manager.holdUp();
        fixture::restartPanel();
        PlaceSimulatedBoardBy(panelHandle, kRunControls, 4);
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen(panelWindow()),
                                  qPrintable(describe(frameOnServer(panelWindow()))), kWaitMs);
        for (int control : {PANEL_GO, PANEL_STEP, PANEL_QUIT})
            QVERIFY(r.contains(screenRect(fixture::widget(control))));
    }

    // Ctrl+O is a shortcut of its own, which no label marks: it survives
    // changes of language, there and back.
    void shortcutsAfterLanguageChanges() {
        QStringList asked;
        rte::setDirSelectHandler([&](const QString& title, const QString&) {
            asked << title;
            return QString();
        });
        rte::setMenuHandler([&](const QStringList& entries) {
            asked << entries.join('|');
            return -1;
        });
        chooseLanguage("en");
        chooseLanguage("zh_CN");
        // A shortcut presses its button as a click does, a moment later.
        QTest::keyClick(panelWindow(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(asked.size(), 1);
        chooseLanguage("en");
        QTest::keyClick(panelWindow(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(asked.size(), 2);
        // And the letters the labels mark, in the language shown.
        fixture::pressLink();
        QTest::keyClick(panelWindow(), Qt::Key_G, Qt::AltModifier);
        QTRY_COMPARE(fixture::intVal(PANEL_GOLED), 1);
        QTest::keyClick(panelWindow(), Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(fixture::intVal(PANEL_GOLED), 0);
        chooseLanguage("zh_CN");
        rte::setDirSelectHandler(nullptr);
        rte::setMenuHandler(nullptr);
    }

    // The motion settings dialog: Esc cancels, Enter accepts, as in any
    // dialog.
    void escapeAndEnterInTheSettingsDialog() {
        const int before = Motion.speed;
        fixture::press(PANEL_SETTINGS);
        QWidget* settings = rte::panelWidget(SettingsPanel());
        QVERIFY(settings);
        QTRY_VERIFY_WITH_TIMEOUT(settings->isVisible(), kWaitMs);
        auto* speed = settings->findChild<QSpinBox*>(QStringLiteral("speed"));
        QVERIFY(speed);
        speed->setFocus();
        speed->selectAll();
        QTest::keyClicks(speed, QString::number(before + 37));
        QTest::keyClick(speed, Qt::Key_Escape);
        QTRY_VERIFY(!settings->isVisible());
        QCOMPARE(Motion.speed, before);

        fixture::press(PANEL_SETTINGS);
        QTRY_VERIFY_WITH_TIMEOUT(settings->isVisible(), kWaitMs);
        QCOMPARE(speed->value(), before);
        speed->setFocus();
        speed->selectAll();
        QTest::keyClicks(speed, QString::number(before + 37));
        QTest::keyClick(speed, Qt::Key_Return);
        QTRY_VERIFY(!settings->isVisible());
        QCOMPARE(Motion.speed, before + 37);

        // Enter on a button presses that button, not the default one.
        fixture::press(PANEL_SETTINGS);
        QTRY_VERIFY_WITH_TIMEOUT(settings->isVisible(), kWaitMs);
        speed->setValue(before);
        auto* cancel = settings->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!settings->isVisible());
        QCOMPARE(Motion.speed, before + 37);
    }

    // After GO and after STOP the focus is on GO/STOP, never on Quit, where
    // a Space would end the program.
    void focusAfterGoAndStop() {
        fixture::pressLink();
        QWidget* step = fixture::widget(PANEL_STEP);
        step->setFocus();
        QTRY_VERIFY(step->hasFocus());
        QTest::keyClick(panelWindow(), Qt::Key_G, Qt::AltModifier);
        QTRY_COMPARE(fixture::intVal(PANEL_GOLED), 1);
        QCOMPARE(QApplication::focusWidget(), fixture::widget(PANEL_GO));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(fixture::intVal(PANEL_GOLED), 0);
        QCOMPARE(QApplication::focusWidget(), fixture::widget(PANEL_GO));
    }

    // A screen reader hears the monitor's rate line with its figures and
    // port, not only its name; and a message as it is written, every
    // character of it, with no invisible ones.
    void screenReaderTexts() {
        fixture::pressLink();
        QTest::keyClick(panelWindow(), Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shownMonitor(), kWaitMs);
        auto* rate = shownMonitor()->findChild<QLabel*>(QStringLiteral("rate"));
        QVERIFY(rate);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(rate);
        QVERIFY(read);
        const QString device = QString::fromStdString(ComPortDevice(SimulatedBoardPort()));
        QTRY_VERIFY2(read->text(QAccessible::Name).contains(device),
                     qPrintable(read->text(QAccessible::Name)));
        QVERIFY2(read->text(QAccessible::Name).contains(QStringLiteral("B/s")),
                 qPrintable(read->text(QAccessible::Name)));
        QVERIFY(read->text(QAccessible::Name).startsWith(rate->accessibleName()));
        // The notice line, likewise: its name and what it says.
        SetCtrlVal(panelHandle, PANEL_NOTICE, Text::verbatim("周期太短"));
        QCOMPARE(QAccessible::queryAccessibleInterface(fixture::widget(PANEL_NOTICE))
                     ->text(QAccessible::Name),
                 QStringLiteral("运行提示：周期太短"));
        SetCtrlVal(panelHandle, PANEL_NOTICE, "");

        const std::string path = "/" + std::string(120, 'a') + "/kestrap.ini";
        withMessageBox(Text::verbatim(std::string("设置文件 ") + path + "：speed=1" + '\0' + "2"),
                       [&](QMessageBox* box) {
                           QAccessibleInterface* i = QAccessible::queryAccessibleInterface(box);
                           const QString told = i->text(QAccessible::Value);
                           QCOMPARE(told, QString::fromStdString("设置文件 " + path +
                                                                 "：speed=1") +
                                              QChar(0x00B7) + "2");
                           for (QLabel* l : box->findChildren<QLabel*>()) {
                               const QString name = QAccessible::queryAccessibleInterface(l)->text(
                                   QAccessible::Name);
                               QVERIFY2(!name.contains(QChar(0x200B)), qPrintable(name));
                           }
                       });
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
