// Step programming from the panel: generating a motion instruction from the
// knobs, composing a return instruction, and saving the text box's first line
// as the current step's file.

#include "app/shell.h"
#include "fixture.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"
#include "steps/generate.h"
#include "steps/stepfile.h"
#include "steps/store.h"

#include <QApplication>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <cstring>
#include <memory>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

const int kKnobs[6] = {PANEL_ANGLE0, PANEL_ANGLE1, PANEL_ANGLE2,
                       PANEL_ANGLE3, PANEL_ANGLE4, PANEL_ANGLE5};

const QByteArray kCentred = "#0090#1090#2090#3090#4090#5090";

using Popup = QPair<QString, QString>;
const Popup kLastStep = {QStringLiteral("生成指令"), QStringLiteral("已到达最后一步   ")};
const Popup kNotGenerated = {QStringLiteral("生成指令"), QStringLiteral("还未生成指令代码")};

// Makes a button usable and clicks it with the mouse, as the operator would.
void press(int button) {
    SetCtrlAttribute(panelHandle, button, ATTR_DIMMED, 0);
    QTest::mouseClick(fixture::widget(button), Qt::LeftButton);
}

QPlainTextEdit* textBox() { return static_cast<QPlainTextEdit*>(fixture::widget(PANEL_CODEBOX)); }

// The text box's contents, one byte per character.
QByteArray shown() { return textBox()->toPlainText().toLatin1(); }

int currentItem() {
    int index = -2;
    GetCtrlIndex(panelHandle, PANEL_STEPLIST, &index);
    return index;
}

// Checks only item (none when -1) and highlights another one, which must play
// no part in choosing the step.
void markStep(int item, int highlighted = 10) {
    for (int i = 0; i < STEP_COUNT; ++i)
        CheckListItem(panelHandle, PANEL_STEPLIST, i, 0);
    if (item >= 0)
        CheckListItem(panelHandle, PANEL_STEPLIST, item, 1);
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, highlighted);
}

using fixture::stepPath;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class StepsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> work;
    std::unique_ptr<fixture::Popups> popups;

private slots:
    void init() {
        work = std::make_unique<fixture::WorkDir>();
        popups = std::make_unique<fixture::Popups>();
        fixture::startPanel();
    }
    void cleanup() {
        fixture::stopPanel();
        popups.reset();
        work.reset();
    }

    // Knob values (channels 0 to 5) to the text shown. The box and the buffer
    // held longer texts before, which must leave no trace.
    void generate_data() {
        QTest::addColumn<QList<int>>("angles");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("centred") << QList<int>{90, 90, 90, 90, 90, 90} << kCentred;
        QTest::newRow("each its own")
            << QList<int>{0, 45, 90, 135, 180, 5} << QByteArray("#0000#1045#2090#3135#4180#5005");
        QTest::newRow("beyond 999 and below 0") << QList<int>{-5, 1234, 1000, -90, 999, -1000}
                                                << QByteArray("#000+#1<34#2:00#30'0#4999#5&00");
    }
    void generate() {
        QFETCH(QList<int>, angles);
        QFETCH(QByteArray, text);
        std::memset(DictBuffer, 'x', DICT_BUFFER_SIZE - 1);
        ResetTextBox(panelHandle, PANEL_CODEBOX, "#R07\nsomething longer\nand more");
        for (int k = 0; k < 6; ++k) {
            static_cast<QDial*>(fixture::widget(kKnobs[k]))->setRange(-2000, 2000);
            SetCtrlVal(panelHandle, kKnobs[k], angles[k]);
        }
        press(PANEL_CREAT);
        QCOMPARE(shown(), text);
        QCOMPARE(QByteArray(DictBuffer), text);
        QVERIFY(popups->seen.isEmpty());
    }

    // Step numbers to the text shown, after a motion instruction was shown.
    void returnInstruction_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("first") << 1 << QByteArray("#R01");
        QTest::newRow("twelve") << 12 << QByteArray("#R12");
        QTest::newRow("last") << 20 << QByteArray("#R20");
        QTest::newRow("zero") << 0 << QByteArray("#R00");
        QTest::newRow("100") << 100 << QByteArray("#R:0");
        QTest::newRow("105") << 105 << QByteArray("#R:5");
        QTest::newRow("-1") << -1 << QByteArray("#R0/");
        QTest::newRow("-3") << -3 << QByteArray("#R0-");
        QTest::newRow("-15") << -15 << QByteArray("#R/+");
    }
    void returnInstruction() {
        QFETCH(int, step);
        QFETCH(QByteArray, text);
        press(PANEL_CREAT);
        QCOMPARE(shown(), kCentred);
        static_cast<QSpinBox*>(fixture::widget(PANEL_RETSTEP))->setRange(-1000, 1000);
        SetCtrlVal(panelHandle, PANEL_RETSTEP, step);
        press(PANEL_RUTREN);
        QCOMPARE(shown(), text);
        QCOMPARE(QByteArray(DictBuffer), text);
        QVERIFY(popups->seen.isEmpty());
    }

    // The text box and the checked item to the file written, the item checked
    // and made current afterwards (-1: the list is as it was), and the message.
    // A null "before" means there is no CODE folder yet.
    void save_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("lastStep");
        const QByteArray none;
        QTest::newRow("motion, no CODE folder yet")
            << kCentred << 3 << none << 3 << kCentred << 4 << false;
        QTest::newRow("return") << QByteArray("#R01") << 0 << QByteArray("") << 0
                                << QByteArray("#R01") << 1 << false;
        QTest::newRow("empty box") << QByteArray() << 5 << none << 5 << QByteArray() << 6 << false;
        QTest::newRow("two lines")
            << kCentred + "\nabc" << 0 << none << 0 << kCentred << 1 << false;
        QTest::newRow("99 characters") << "#" + QByteArray(98, 'x') << 7 << none << 7
                                       << "#" + QByteArray(98, 'x') << 8 << false;
        QTest::newRow("longer file overwritten")
            << QByteArray("#R01") << 2 << kCentred << 2 << QByteArray("#R01") << 3 << false;
        QTest::newRow("emptied") << QByteArray() << 2 << kCentred << 2 << QByteArray() << 3
                                 << false;
        QTest::newRow("the one before the last")
            << kCentred << 18 << none << 18 << kCentred << 19 << false;
        QTest::newRow("last step") << kCentred << 19 << none << 19 << kCentred << -1 << true;
        QTest::newRow("nothing checked") << kCentred << -1 << none << 20 << kCentred << -1 << true;
    }
    void save() {
        QFETCH(QByteArray, text);
        QFETCH(int, item);
        QFETCH(QByteArray, before);
        QFETCH(int, step);
        QFETCH(QByteArray, bytes);
        QFETCH(int, next);
        QFETCH(bool, lastStep);
        if (!before.isNull())
            writeFile(work->file(stepPath(step)), before);
        ResetTextBox(panelHandle, PANEL_CODEBOX, text.constData());
        markStep(item);
        const QList<int> checkedBefore = fixture::checkedItems();

        press(PANEL_SAVE);

        QCOMPARE(contents(work->file(stepPath(step))), bytes);
        QCOMPARE(QDir(work->file("CODE")).entryList(QDir::Files | QDir::Hidden).size(), 1);
        if (next < 0) {
            QCOMPARE(fixture::checkedItems(), checkedBefore);
            QCOMPARE(currentItem(), 10);
        } else {
            QCOMPARE(fixture::checkedItems(), QList<int>{next});
            QCOMPARE(currentItem(), next);
        }
        QCOMPARE(popups->seen, lastStep ? QList<Popup>{kLastStep} : QList<Popup>{});
        QCOMPARE(shown(), text); // the box keeps its text for saving again
    }

    // Lines the operator typed that are not stored: nothing is written (not
    // even the CODE folder) and the list does not move.
    void saveRefused_data() {
        QTest::addColumn<QString>("typed");     // keys pressed
        QTest::addColumn<QString>("committed"); // then text from an input method
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an instruction") << "abc"
                                            << "" << kNotGenerated.first << kNotGenerated.second;
        QTest::newRow("empty first line")
            << "\n" + QString(kCentred) << "" << kNotGenerated.first << kNotGenerated.second;
        QTest::newRow("100 characters") << "#" + QString(99, 'x') << ""
                                        << "保存步骤"
                                        << "指令太长：第一行最多 99 个字符，未保存。";
        QTest::newRow("Chinese characters")
            << "#0090"
            << "中文"
            << "保存步骤"
            << "指令的第一行含有不能存入步骤文件的字符（如汉字），未保存。";
    }
    void saveRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, committed);
        QFETCH(QString, title);
        QFETCH(QString, message);
        SetCtrlAttribute(panelHandle, PANEL_CODEBOX, ATTR_DIMMED, 0);
        const QStringList lines = typed.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(textBox(), Qt::Key_Return);
            QTest::keyClicks(textBox(), lines[i]);
        }
        if (!committed.isEmpty()) {
            QInputMethodEvent input;
            input.setCommitString(committed);
            QApplication::sendEvent(textBox(), &input);
        }
        QCOMPARE(textBox()->toPlainText(), typed + committed);
        markStep(4);

        press(PANEL_SAVE);

        QCOMPARE(popups->seen, (QList<Popup>{{title, message}}));
        QVERIFY(!QFileInfo::exists(work->file("CODE")));
        QCOMPARE(fixture::checkedItems(), QList<int>{4});
        QCOMPARE(currentItem(), 10);
    }

    // A step that cannot be written says which file and why; the list does not
    // move and whatever was there before keeps its bytes.
    void saveFails_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item");
        QTest::newRow("CODE is a file") << "file" << kCentred << 3;
        QTest::newRow("CODE is a file, last step") << "file" << kCentred << 19;
        QTest::newRow("CODE is a file, empty box") << "file" << QByteArray() << 3;
        QTest::newRow("step is a folder") << "folder" << kCentred << 3;
        QTest::newRow("write fails") << "full" << kCentred << 3;
        QTest::newRow("CODE read-only") << "read-only" << kCentred << 3;
    }
    void saveFails() {
        QFETCH(QString, obstacle);
        QFETCH(QByteArray, text);
        QFETCH(int, item);
        const QString step = stepPath(item);
        const QString kept = work->file(obstacle == "file" ? "CODE" : step);
        const QByteArray old = "#R05 an older, longer step";
        if (obstacle == "folder")
            QVERIFY(QDir().mkpath(kept));
        else
            writeFile(kept, old);
        ResetTextBox(panelHandle, PANEL_CODEBOX, text.constData());
        markStep(item);

        if (obstacle == "full") {
#ifdef _WIN32
            QSKIP("no file size limit to set here");
#else
            // The disk is full as far as this process can tell: any byte beyond
            // the limit is refused, for root too.
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 2;
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            press(PANEL_SAVE);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
#endif
        } else if (obstacle == "read-only") {
#ifdef _WIN32
            QSKIP("a read-only folder does not stop writes here");
#else
            if (geteuid() == 0)
                QSKIP("a read-only folder does not stop root");
            QFile::setPermissions(work->file("CODE"), QFile::ReadOwner | QFile::ExeOwner);
            press(PANEL_SAVE);
            QFile::setPermissions(work->file("CODE"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
        } else {
            press(PANEL_SAVE);
        }

        QCOMPARE(popups->seen.size(), 1);
        const QString prefix = "无法保存步骤文件 " + QDir::toNativeSeparators(step) + "：";
        QCOMPARE(popups->seen[0].first, QStringLiteral("保存步骤"));
        QVERIFY2(popups->seen[0].second.startsWith(prefix), qPrintable(popups->seen[0].second));
        QVERIFY2(popups->seen[0].second.size() > prefix.size(), "no reason given");
        QCOMPARE(fixture::checkedItems(), QList<int>{item});
        QCOMPARE(currentItem(), 10);
        if (obstacle == "folder")
            QVERIFY(QFileInfo(kept).isDir());
        else
            QCOMPARE(contents(kept), old);
        QCOMPARE(QDir(work->file("CODE")).entryList(QDir::Files | QDir::Hidden).size(),
                 obstacle == "file" || obstacle == "folder" ? 0 : 1); // no leftovers
    }

    // One click on a step's row, or Space or Enter on it, makes it the step
    // that plays and that a save writes: its mark is the only one, the
    // highlight is on it, and the panel says so beside 保存. A click on a
    // check box still toggles it.
    void oneClickPicksTheStep_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("target");
        QTest::newRow("a click on its text") << "text" << QList<int>{6} << "→ 步骤 7";
        QTest::newRow("Space") << "Space" << QList<int>{6} << "→ 步骤 7";
        QTest::newRow("Enter") << "Enter" << QList<int>{6} << "→ 步骤 7";
        QTest::newRow("its check box") << "box" << QList<int>{6} << "→ 步骤 7";
        QTest::newRow("the check box of the checked step")
            << "box of 2" << QList<int>{} << "→ CODE/20.pavre";
        QTest::newRow("Space on the checked step keeps it")
            << "Space on 2" << QList<int>{2} << "→ 步骤 3";
    }
    void oneClickPicksTheStep() {
        QFETCH(QString, how);
        QFETCH(QList<int>, checked);
        QFETCH(QString, target);
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        const auto saveTarget = [] {
            return static_cast<QLabel*>(fixture::widget(PANEL_SAVETARGET))->text();
        };
        QCOMPARE(saveTarget(), QStringLiteral("→ 步骤 1"));
        list->setFocus();
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Space);
        fixture::runQueuedEvents();
        QCOMPARE(saveTarget(), QStringLiteral("→ 步骤 3"));
        const int item = how.endsWith(" 2") ? 2 : 6;
        const QRect row = list->visualItemRect(list->item(item));
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = row;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        if (how.startsWith("box")) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        } else if (how == "text") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(box.right() + row.width() / 3, row.center().y()));
        } else {
            list->setCurrentRow(item);
            QTest::keyClick(list, how == "Enter" ? Qt::Key_Return : Qt::Key_Space);
        }
        fixture::runQueuedEvents();
        QCOMPARE(fixture::checkedItems(), checked);
        QCOMPARE(currentItem(), item);
        QCOMPARE(saveTarget(), QDir::toNativeSeparators(target)); // as the system writes paths

        ResetTextBox(panelHandle, PANEL_CODEBOX, "#R05");
        press(PANEL_SAVE);
        const int saved = checked.isEmpty() ? NO_STEP_CHECKED : checked[0];
        QCOMPARE(contents(stepPath(saved)), QByteArray("#R05"));
        if (saved < STEP_COUNT - 1) {
            QCOMPARE(currentItem(), saved + 1);
            QCOMPARE(saveTarget(), QStringLiteral("→ 步骤 %1").arg(saved + 2));
            // Playing a step moves the mark, the highlight and the target.
            press(PANEL_STEP);
            QCOMPARE(fixture::checkedItems(), QList<int>{saved + 2});
            QCOMPARE(currentItem(), saved + 2);
            QCOMPARE(saveTarget(), QStringLiteral("→ 步骤 %1").arg(saved + 3));
        }
    }

    // The step named beside 保存 changes at every step of a run: it shows
    // the longest name whole and never lays the window out.
    void saveTargetLaysOutNothing() {
        auto* label = static_cast<QLabel*>(fixture::widget(PANEL_SAVETARGET));
        QVERIFY(QTest::qWaitForWindowExposed(label->window()));
        QTest::qWait(100);
        struct Layouts : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                count += e->type() == QEvent::LayoutRequest;
                return false;
            }
        } layouts;
        qApp->installEventFilter(&layouts);
        for (int step : {9, 10, -1, 0}) {
            markStep(step);
            ShowSaveTarget();
            QCoreApplication::processEvents();
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                         label->contentsRect().width(),
                     qPrintable(label->text()));
        }
        qApp->removeEventFilter(&layouts);
        QCOMPARE(layouts.count, 0);
    }

    // A new operator records five poses and a return, and finds each step file
    // holding exactly what the text box showed when it was saved.
    void recordProgram() {
        QList<QByteArray> saved;
        for (int pose = 0; pose < 5; ++pose) {
            for (int k = 0; k < 6; ++k)
                SetCtrlVal(panelHandle, kKnobs[k], 30 * pose + 10 * k);
            press(PANEL_CREAT);
            saved.append(shown());
            press(PANEL_SAVE);
        }
        SetCtrlVal(panelHandle, PANEL_RETSTEP, 2);
        press(PANEL_RUTREN);
        saved.append(shown());
        press(PANEL_SAVE);

        QCOMPARE(saved[1], QByteArray("#0030#1040#2050#3060#4070#5080"));
        QCOMPARE(saved[5], QByteArray("#R02"));
        for (int step = 0; step < saved.size(); ++step)
            QCOMPARE(contents(work->file(stepPath(step))), saved[step]);
        QCOMPARE(QDir(work->file("CODE")).entryList(QDir::Files).size(), saved.size());
        QCOMPARE(fixture::checkedItems(), QList<int>{6});
        QCOMPARE(currentItem(), 6);
        QVERIFY(popups->seen.isEmpty());
    }
};

QTEST_MAIN(StepsTest)
#include "tst_steps.moc"
