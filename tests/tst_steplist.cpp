// The step list reads out what each step holds: a table of step files and
// the reading their item shows, read without touching them; a save updates
// its item, and a change made on disk by another program updates the list.

#include "app/motionsettings.h"
#include "app/shell.h"
#include "fixture.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPaintEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>
#include <cstdlib>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using fixture::stepPath;
using fixture::writeStep;

const QByteArray kPose = "#0120#1045#2135#3060#4090#5010";
const QString kPoseReading = QStringLiteral("0:120 1:45 2:135 3:60 4:90 5:10");

QString itemText(int item) {
    return static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST))->item(item)->text();
}

// An item as the list shows it: the label, figure spaces that line the
// readings up after "步骤 1" to "步骤 9", two spaces, the reading.
QString shownAs(int item, const QString& reading) {
    const QString label = QStringLiteral("步骤 %1").arg(item + 1);
    const QString longest = QStringLiteral("步骤 20");
    return label + QString(longest.size() - label.size(), QChar(0x2007)) + "  " + reading;
}

// Every entry of CODE with its kind, size and modification time, to show
// that reading touched nothing.
QStringList snapshot() {
    QStringList out;
    for (const QFileInfo& f : QDir("CODE").entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System)) {
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(f.fileName())
                   .arg(f.isSymLink() ? "link"
                        : f.isDir()   ? "dir"
                                      : "file")
                   .arg(f.isSymLink() ? 0 : f.size())
                   .arg(f.lastModified().toMSecsSinceEpoch());
    }
    return out;
}

// What a widget is asked to repaint, and whether its window was asked to
// lay itself out again, while it watches.
class RepaintWatch : public QObject {
public:
    RepaintWatch(QWidget* painted, QWidget* window) : painted_(painted), window_(window) {
        painted_->installEventFilter(this);
        window_->installEventFilter(this);
    }
    QRegion region;
    int layouts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == painted_ && event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        if (watched == window_ && event->type() == QEvent::LayoutRequest)
            ++layouts;
        return false;
    }

private:
    QWidget* painted_;
    QWidget* window_;
};

} // namespace

class StepListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> work;

private slots:
    void init() {
        work = std::make_unique<fixture::WorkDir>();
        fixture::armUnexpectedPopups();
    }
    void cleanup() {
        if (panelHandle > 0)
            QCOMPARE(fixture::endPanelTest(), QStringList());
        work.reset();
    }

    // What stands at step 7's path when the panel starts, and its reading.
    void readings_data() {
        QTest::addColumn<QString>("as");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reading");
        const QString dots = QStringLiteral("…");
        QTest::newRow("generated pose") << "file" << kPose << kPoseReading;
        QTest::newRow("played groups")
            << "file" << QByteArray("#0P90 #5P120 #1P45 ") << QStringLiteral("0:90 1:45 5:120");
        QTest::newRow("a group at the line's end, closed by the carriage return")
            << "file" << QByteArray("#0P90#5P120") << QStringLiteral("0:90 5:120");
        QTest::newRow("no group that a board reads")
            << "file" << QByteArray("P5#3 ") << QStringLiteral("P5#3 ");
        QTest::newRow("a channel set twice keeps the later angle")
            << "file" << QByteArray("#2P10 #2P20 ") << QStringLiteral("2:20");
        QTest::newRow("jump") << "file" << QByteArray("#R05") << QStringLiteral("→ 步骤 5");
        QTest::newRow("jump from any first byte")
            << "file" << QByteArray("xR12") << QStringLiteral("→ 步骤 12");
        QTest::newRow("jump to no step")
            << "file" << QByteArray("#R00") << QStringLiteral("→ 步骤 0（无此步骤）");
        QTest::newRow("jump past the list")
            << "file" << QByteArray("#R:0") << QStringLiteral("→ 步骤 100（无此步骤）");
        QTest::newRow("empty") << "file" << QByteArray() << QStringLiteral("空");
        QTest::newRow("missing") << "nothing" << QByteArray() << QStringLiteral("空");
        QTest::newRow("a carriage return ends the played line")
            << "file" << QByteArray("#0P20 \r#1P30 ") << QStringLiteral("0:20");
        QTest::newRow("other text, cut") << "file" << QByteArray("move the arm slowly please")
                                         << QStringLiteral("move the arm slowly ") + dots;
        QTest::newRow("binary junk")
            << "file" << QByteArray("\x01\x7f\x85\xe9\xff\t#", 7) << QStringLiteral("···éÿ·#");
        QTest::newRow("a 1 MB line")
            << "file" << QByteArray(1 << 20, 'A')
            << QString(20, 'A') + dots + QStringLiteral("（超过 90 字节）");
        QTest::newRow("a pose on a long line") << "file" << kPose + QByteArray(100, ' ')
                                               << kPoseReading + QStringLiteral("（超过 90 字节）");
        QTest::newRow("a long line cut short by a zero byte")
            << "file" << QByteArray("#1P30 \0", 7) + QByteArray(200, 'x') << QStringLiteral("1:30");
#ifndef _WIN32
        QTest::newRow("FIFO") << "fifo" << QByteArray() << QStringLiteral("（不是普通文件）");
        QTest::newRow("link to /dev/zero")
            << "zero" << QByteArray() << QStringLiteral("（不是普通文件）");
        QTest::newRow("unreadable")
            << "unreadable" << kPose << QStringLiteral("（无法读取：Permission denied）");
#endif
        QTest::newRow("folder") << "folder" << QByteArray() << QStringLiteral("（不是普通文件）");
    }
    void readings() {
        QFETCH(QString, as);
        QFETCH(QByteArray, content);
        QFETCH(QString, reading);
        QDir().mkpath("CODE");
        writeStep(0, "#R07");
        const QByteArray path = stepPath(6).toLocal8Bit();
        if (as == "file" || as == "unreadable")
            writeStep(6, content);
        if (as == "folder")
            QVERIFY(QDir().mkpath(stepPath(6)));
#ifndef _WIN32
        if (as == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        if (as == "zero")
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        if (as == "unreadable") {
            if (geteuid() == 0)
                QSKIP("root reads any file");
            QVERIFY(QFile::setPermissions(stepPath(6), QFile::WriteOwner));
        }
#endif
        const QStringList before = snapshot();
        fixture::startPanel(); // would hang here on a step that blocks its reader

        QCOMPARE(itemText(6), shownAs(6, reading));
        QCOMPARE(itemText(0), shownAs(0, QStringLiteral("→ 步骤 7")));
        QCOMPARE(itemText(19), shownAs(19, QStringLiteral("空")));
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
        QCOMPARE(snapshot(), before);
        QCOMPARE(
            QDir("CODE").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
            as == "nothing" ? 1 : 2);
    }

    // A save shows the new reading at once, before the list moves on; the
    // item keeps its label and the check mark moves as before.
    void saveUpdatesItsItem() {
        writeStep(3, "#R01");
        fixture::startPanel();
        QCOMPARE(itemText(3), shownAs(3, QStringLiteral("→ 步骤 1")));
        CheckListItem(panelHandle, PANEL_STEPLIST, 3, 1);
        SetCtrlAttribute(panelHandle, PANEL_SAVE, ATTR_DIMMED, 0);
        ResetTextBox(panelHandle, PANEL_CODEBOX, kPose.constData());
        fixture::press(PANEL_SAVE);
        QCOMPARE(itemText(3), shownAs(3, kPoseReading));
        QCOMPARE(fixture::checkedItems(), QList<int>{4});

        ResetTextBox(panelHandle, PANEL_CODEBOX, "");
        fixture::press(PANEL_SAVE);
        QCOMPARE(itemText(4), shownAs(4, QStringLiteral("空")));
        QCOMPARE(fixture::checkedItems(), QList<int>{5});
    }

    // Steps that the limits in force would refuse are marked, as the board
    // would read them, from the start and whenever the limits or the step
    // change; other steps read as before.
    void stepsBreakingALimit() {
        QFile ini("kestrap.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[motion]\nspeed=60\n[limits]\nchannel3=20,150\n");
        ini.close();
        writeStep(0, "#3P170");        // its group ends at the carriage return
        writeStep(1, "#0P10 #0P170 "); // channel 0 twice in one step
        writeStep(2, "#3P150 #0P10 ");
        writeStep(3, "#3P1000000170 "); // no angle a board takes: no move at all
        fixture::startPanel();
        const QString travel = QStringLiteral("（通道 3 超出行程限制）");
        const QString speed = QStringLiteral("（通道 0 一步两转，超过速度限制）");
        QCOMPARE(itemText(0), shownAs(0, "3:170" + travel));
        QCOMPARE(itemText(1), shownAs(1, "0:170" + speed));
        QCOMPARE(itemText(2), shownAs(2, QStringLiteral("0:10 3:150")));
        QCOMPARE(itemText(3), shownAs(3, QStringLiteral("#3P1000000170 ")));

        writeStep(2, "#3P151 #0P10 ");
        QTRY_COMPARE(itemText(2), shownAs(2, "0:10 3:151" + travel));

        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[motion]\nspeed=0\n");
        ini.close();
        LoadMotionSettings();
        QCOMPARE(itemText(0), shownAs(0, QStringLiteral("3:170")));
        QCOMPARE(itemText(1), shownAs(1, QStringLiteral("0:170")));
        QCOMPARE(itemText(2), shownAs(2, QStringLiteral("0:10 3:151")));
    }

    // Another program changes the steps on disk: the list follows.
    void outsideChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reading");
        QTest::newRow("written in place") << "in place" << QStringLiteral("→ 步骤 9");
        QTest::newRow("replaced, as an editor saves") << "rename" << QStringLiteral("→ 步骤 9");
        QTest::newRow("created") << "create" << QStringLiteral("→ 步骤 9");
        QTest::newRow("removed") << "remove" << QStringLiteral("空");
        QTest::newRow("CODE made after the start") << "new CODE" << QStringLiteral("→ 步骤 9");
        QTest::newRow("CODE replaced whole") << "new CODE twice" << QStringLiteral("→ 步骤 9");
    }
    void outsideChanges() {
        QFETCH(QString, change);
        QFETCH(QString, reading);
        if (!change.startsWith("new CODE"))
            writeStep(2, "#R01");
        if (change == "in place" || change == "rename" || change == "remove")
            writeStep(5, kPose);
        fixture::startPanel();
        QCOMPARE(itemText(2),
                 shownAs(2, change.startsWith("new CODE") ? QStringLiteral("空")
                                                          : QStringLiteral("→ 步骤 1")));

        if (change == "in place" || change == "create") {
            writeStep(5, "#R09");
        } else if (change == "rename") {
            QFile f("CODE/05.pavre.new");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#R09");
            f.close();
            QVERIFY(fixture::replaceFile("CODE/05.pavre.new", "CODE/05.pavre"));
        } else if (change == "remove") {
            QVERIFY(QFile::remove(stepPath(5)));
        } else {
            if (change == "new CODE twice") {
                writeStep(5, kPose);
                QTRY_COMPARE(itemText(5), shownAs(5, kPoseReading));
                QVERIFY(fixture::removeFolder("CODE"));
                QTRY_COMPARE(itemText(5), shownAs(5, QStringLiteral("空")));
            }
            QVERIFY(QDir().mkpath("CODE.new"));
            QFile f("CODE.new/05.pavre");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#R09");
            f.close();
            QVERIFY(QDir().rename("CODE.new", "CODE"));
        }
        QTRY_COMPARE(itemText(5), shownAs(5, reading));
        // Later writes are seen too, whatever happened to the watch before.
        writeStep(5, kPose);
        QTRY_COMPARE(itemText(5), shownAs(5, kPoseReading));
        if (!change.startsWith("new CODE"))
            QCOMPARE(itemText(2), shownAs(2, QStringLiteral("→ 步骤 1")));
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
    }

    // Moving the mark, as a run does at every step or by a click on an
    // item's check box, repaints the rows whose marks changed and lays out
    // none of the list's other items; the list's own size is not asked
    // again, and the step named beside 保存 keeps its size, so the window
    // is not laid out.
    void markMovesRepaintOnlyItsRows_data() {
        QTest::addColumn<bool>("byHand");
        QTest::newRow("as the player moves it") << false;
        QTest::newRow("a click on a check box") << true;
    }
    void markMovesRepaintOnlyItsRows() {
        QFETCH(bool, byHand);
        fixture::startPanel();
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QSize before = list->size();
        if (byHand) // the list has the focus already: taking it repaints the list whole
            list->setFocus();
        QTest::qWait(200); // what start-up left to do is done
        fixture::runQueuedEvents();
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
        RepaintWatch watch(list->viewport(), list->window());
        QRegion rows = list->visualItemRect(list->item(0));
        for (int i = 5; i <= 6; ++i)
            rows += list->visualItemRect(list->item(i));
        SetCtrlIndex(panelHandle, PANEL_STEPLIST, 5);
        if (byHand) {
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.rect = list->visualItemRect(list->item(6));
            option.features = QStyleOptionViewItem::HasCheckIndicator;
            const QRect box =
                list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        } else {
            CheckListItem(panelHandle, PANEL_STEPLIST, 6, 1);
        }
        QTRY_VERIFY(!watch.region.isEmpty());
        fixture::runQueuedEvents();
        QTest::qWait(50);
        QCOMPARE(fixture::checkedItems(), QList<int>{6});
        QCOMPARE(watch.layouts, 0);
        QCOMPARE(watch.region.subtracted(rows), QRegion());
        QVERIFY(watch.region.intersects(list->visualItemRect(list->item(0))));
        QVERIFY(watch.region.intersects(list->visualItemRect(list->item(6))));
        QCOMPARE(list->size(), before);
    }

    // The rows are drawn once and their pictures kept: what the list shows
    // is what the toolkit draws for the same rows, before and after the mark
    // and the highlight move, with the focus in the list or elsewhere.
    void rowsLookAsTheToolkitDrawsThem() {
        writeStep(3, "#0090#1090#2090#3090#4090#5090");
        fixture::startPanel();
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const auto same = [list] {
            const QImage shown = list->viewport()->grab().toImage();
            QAbstractItemDelegate* kept = list->itemDelegate();
            QStyledItemDelegate plain;
            list->setItemDelegate(&plain);
            const QImage drawn = list->viewport()->grab().toImage();
            list->setItemDelegate(kept);
            // Alike to the eye: a kept picture blends an edge a shade apart.
            if (shown.size() != drawn.size())
                return false;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor a = shown.pixelColor(x, y), b = drawn.pixelColor(x, y);
                    if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
                        std::abs(a.blue() - b.blue()) > 2)
                        return false;
                }
            return true;
        };
        QVERIFY(same());
        for (const int item : {3, 7, 0}) {
            SetCtrlIndex(panelHandle, PANEL_STEPLIST, item);
            CheckListItem(panelHandle, PANEL_STEPLIST, item, 1);
            fixture::runQueuedEvents();
            QVERIFY2(same(), qPrintable(QString::number(item)));
            list->setFocus();
            QVERIFY2(same(), qPrintable(QString::number(item)));
            fixture::widget(PANEL_CODEBOX)->setFocus();
        }
    }

    // The program moves the highlight and the mark by repainting only the
    // rows they leave and reach: what the screen shows after each move (in
    // a run's order, and jumps back and forth) is the list drawn whole.
    void screenFollowsTheHighlight() {
        fixture::startPanel();
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        QWidget* rows = list->viewport();
        const auto shown = [rows] {
            const QPoint at = rows->mapTo(rows->window(), QPoint());
            return rows->screen()
                ->grabWindow(rows->window()->winId(), at.x(), at.y(), rows->width(),
                             rows->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const auto whole = [rows] {
            return rows->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto drawnWhole = [&] {
            fixture::runQueuedEvents();
            QTest::qWait(20);
            return shown() == whole();
        };
        for (const int item : {1, 2, 19, 0, 7, 6, 6}) {
            // The highlight alone, then the mark after it, as a step does.
            SetCtrlIndex(panelHandle, PANEL_STEPLIST, item);
            QVERIFY2(drawnWhole(), qPrintable(QString::number(item)));
            CheckListItem(panelHandle, PANEL_STEPLIST, item, 1);
            QVERIFY2(drawnWhole(), qPrintable(QString::number(item)));
        }
    }
};

QTEST_MAIN(StepListTest)
#include "tst_steplist.moc"
