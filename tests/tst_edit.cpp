// Editing a program on real program folders: inserting, deleting, moving and
// duplicating steps, the step files byte for byte afterwards with every jump
// rewritten, the refusals; undoing and redoing every change, mixed with
// changes made by other programs, program by program.

#include "fixture.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/commands.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "steps/edit.h"
#include "steps/store.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const QByteArray kNone = "<no file>";

// A string literal's bytes, zero bytes inside it included.
template <std::size_t N> QByteArray raw(const char (&bytes)[N]) { return QByteArray(bytes, N - 1); }

// A program with poses, jumps and an empty step; step 6 has no file.
const QByteArray A = "#0P10 ", B = "#0P20 ", D = "#0P40 ", E = "#0P50 ";
const QByteArray kJumpToA = "#R01";
// A jump to D with more after its digits, all of which must stay.
QByteArray jumpToD(const char* digits) {
    return QByteArray("#R") + digits + raw(" tail\r\nsecond \xff\x00 line");
}
const QList<QByteArray> kProgram = {A, B, kJumpToA, D, E, jumpToD("04"), kNone, ""};

using fixture::stepPath;

void writeProgram(const QList<QByteArray>& steps) {
    QDir().mkpath("CODE");
    for (int i = 0; i < steps.size(); ++i)
        if (steps[i] != kNone)
            fixture::writeStep(i, steps[i]);
}

// Each step's file, as kNone when there is none, up to the last file.
QList<QByteArray> program() {
    QList<QByteArray> steps;
    for (int i = 0; i < STEP_COUNT; ++i) {
        const QFileInfo info(stepPath(i));
        QFile f(stepPath(i));
        if (info.exists() && !info.isFile())
            steps << "<not a file>"; // never opened: a FIFO would wait
        else
            steps << (f.open(QIODevice::ReadOnly) ? f.readAll() : kNone);
    }
    while (!steps.isEmpty() && steps.last() == kNone)
        steps.removeLast();
    return steps;
}

QAction* command(int id) { return static_cast<CommandControl*>(fixture::widget(id))->action(); }

// Chooses a menu entry, as the operator does in the step list's menu.
void choose(int id) {
    command(id)->trigger();
    fixture::runQueuedEvents();
}

int highlighted() {
    int index = -2;
    GetCtrlIndex(panelHandle, PANEL_STEPLIST, &index);
    return index;
}

QString saveTarget() { return static_cast<QLabel*>(fixture::widget(PANEL_SAVETARGET))->text(); }

// Stands in for the operator at questions: answers with the buttons given,
// in order (-1 when none is left: the box closed), and keeps what it was
// asked.
struct Answers {
    QStringList asked;
    QList<int> answers;
    Answers() {
        rte::setQuestionHandler([this](const QString&, const QString& m, const QStringList& b) {
            asked << m + " [" + b.join(" | ") + "]";
            return answers.isEmpty() ? -1 : answers.takeFirst();
        });
    }
    ~Answers() { rte::setQuestionHandler(nullptr); }
};

} // namespace

class EditTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> work;
    std::unique_ptr<fixture::Popups> popups;

    void start(const QList<QByteArray>& steps, int current) {
        writeProgram(steps);
        fixture::startPanel();
        CheckListItem(panelHandle, PANEL_STEPLIST, current, 1);
        ShowSaveTarget();
    }

private slots:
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

    // Each edit at a step of the same program: the files afterwards, byte
    // for byte, the step current afterwards; then undo gives back the
    // program as it was, and redo the edited one.
    void edits_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("answer"); // to the question about jumps to a deleted step
        QTest::addColumn<QList<QByteArray>>("after");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<QString>("asked");
        const QByteArray j = kJumpToA;
        QTest::newRow("insert before step 2")
            << int(PANEL_INSERTSTEP) << 1 << -1
            << QList<QByteArray>{A, "", B, j, D, E, jumpToD("05"), kNone, ""} << 1 << "";
        QTest::newRow("insert before step 1: every jump follows")
            << int(PANEL_INSERTSTEP) << 0 << -1
            << QList<QByteArray>{"", A, B, "#R02", D, E, jumpToD("05"), kNone, ""} << 0 << "";
        QTest::newRow("delete step 2")
            << int(PANEL_DELETESTEP) << 1 << -1
            << QList<QByteArray>{A, j, D, E, jumpToD("03"), kNone, ""} << 1 << "";
        const QString question =
            QStringLiteral("步骤 6 跳到要删除的步骤 4。删除之后，这些跳转跳到哪里？ "
                           "[跳到后一步（现在的步骤 5） | 跳到前一步（步骤 3） | 取消删除]");
        QTest::newRow("delete a step jumped to: the jump goes to the next")
            << int(PANEL_DELETESTEP) << 3 << 0
            << QList<QByteArray>{A, B, j, E, jumpToD("04"), kNone, ""} << 3 << question;
        QTest::newRow("delete a step jumped to: the jump goes to the one before")
            << int(PANEL_DELETESTEP) << 3 << 1
            << QList<QByteArray>{A, B, j, E, jumpToD("03"), kNone, ""} << 3 << question;
        QTest::newRow("delete a step jumped to: cancelled")
            << int(PANEL_DELETESTEP) << 3 << 2 << kProgram << 3 << question;
        QTest::newRow("delete the first step jumped to: no step before it")
            << int(PANEL_DELETESTEP) << 0 << 0
            << QList<QByteArray>{B, j, D, E, jumpToD("03"), kNone, ""} << 0
            << QStringLiteral("步骤 3 跳到要删除的步骤 1。删除之后，这些跳转跳到哪里？ "
                              "[跳到后一步（现在的步骤 2） | 取消删除]");
        QTest::newRow("move step 4 up")
            << int(PANEL_MOVEUP) << 3 << -1
            << QList<QByteArray>{A, B, D, j, E, jumpToD("03"), kNone, ""} << 2 << "";
        QTest::newRow("move step 1 down")
            << int(PANEL_MOVEDOWN) << 0 << -1
            << QList<QByteArray>{B, A, "#R02", D, E, jumpToD("04"), kNone, ""} << 1 << "";
        QTest::newRow("move a jump down past an empty step")
            << int(PANEL_MOVEDOWN) << 5 << -1
            << QList<QByteArray>{A, B, j, D, E, kNone, jumpToD("04"), ""} << 6 << "";
        QTest::newRow("duplicate step 4")
            << int(PANEL_DUPLICATE) << 3 << -1
            << QList<QByteArray>{A, B, j, D, D, E, jumpToD("04"), kNone, ""} << 4 << "";
        QTest::newRow("duplicate a jump")
            << int(PANEL_DUPLICATE) << 2 << -1
            << QList<QByteArray>{A, B, j, j, D, E, jumpToD("05"), kNone, ""} << 3 << "";
    }
    void edits() {
        QFETCH(int, command);
        QFETCH(int, current);
        QFETCH(int, answer);
        QFETCH(QList<QByteArray>, after);
        QFETCH(int, currentAfter);
        QFETCH(QString, asked);
        Answers answers;
        answers.answers << answer;
        start(kProgram, current);

        choose(command);
        QCOMPARE(answers.asked, asked.isEmpty() ? QStringList() : QStringList{asked});
        QCOMPARE(program(), after);
        QCOMPARE(fixture::checkedItems(), QList<int>{currentAfter});
        QCOMPARE(highlighted(), currentAfter);
        QCOMPARE(saveTarget(), QStringLiteral("→ 步骤 %1").arg(currentAfter + 1));
        // Nothing of the edit is left beside the program.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"CODE"});

        choose(PANEL_UNDO);
        QCOMPARE(program(), kProgram);
        QCOMPARE(fixture::checkedItems(), QList<int>{current});
        choose(PANEL_REDO);
        QCOMPARE(program(), after);
        QCOMPARE(fixture::checkedItems(), QList<int>{currentAfter});
        QCOMPARE(popups->seen, (QList<QPair<QString, QString>>{}));
        // What is watched is the program as it is now, not the folder the
        // edits put aside: an editor's change shows.
        fixture::writeStep(19, "#R01");
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        QTRY_VERIFY2(list->item(19)->text().endsWith(QStringLiteral("→ 步骤 1")),
                     qPrintable(list->item(19)->text()));
    }

    // The menu's shortcuts, pressed on the step list with step 4 current;
    // undo and redo work wherever the focus is but in a field one types in.
    void shortcuts_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<QByteArray>>("after");
        const QByteArray j = kJumpToA;
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 0
                                << QList<QByteArray>{A, B, j, "", D, E, jumpToD("05"), kNone, ""};
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << kProgram; // asks; cancelled
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier)
                                 << QList<QByteArray>{A, B, D, j, E, jumpToD("03"), kNone, ""};
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier)
                                   << QList<QByteArray>{A, B, j, E, D, jumpToD("05"), kNone, ""};
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << int(Qt::ControlModifier)
                                << QList<QByteArray>{A, B, j, D, D, E, jumpToD("04"), kNone, ""};
    }
    void shortcuts() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<QByteArray>, after);
        Answers answers;
        start(kProgram, 3);
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        QVERIFY(QTest::qWaitForWindowActive(rte::panelWidget(panelHandle)));
        list->setFocus();
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        fixture::runQueuedEvents();
        QCOMPARE(program(), after);
        QCOMPARE(answers.asked.size(), key == Qt::Key_Delete ? 1 : 0);
        if (key == Qt::Key_Delete)
            return;
        QWidget* elsewhere = fixture::widget(PANEL_QUIT);
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_Z, Qt::ControlModifier);
        fixture::runQueuedEvents();
        QCOMPARE(program(), kProgram);
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        fixture::runQueuedEvents();
        QCOMPARE(program(), after);
        // In the instruction box the same keys undo typing.
        QWidget* box = fixture::widget(PANEL_CODEBOX);
        box->setEnabled(true);
        box->setFocus();
        QTest::keyClicks(box, "#R");
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        fixture::runQueuedEvents();
        QCOMPARE(program(), after);
    }

    // Edits that would lose a step, or cannot be made: one message, and the
    // program and its check mark stay as they were.
    void refused_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<QByteArray>>("steps");
        QTest::addColumn<QString>("message");
        QList<QByteArray> full = kProgram;
        while (full.size() < STEP_COUNT)
            full << kNone;
        QList<QByteArray> lastTaken = full;
        lastTaken[19] = "#0P1 ";
        QList<QByteArray> lastJumpedTo = full;
        lastJumpedTo[19] = "";
        lastJumpedTo[4] = "#R20";
        const QString taken = QStringLiteral(
            "步骤 20 中还有内容，这样做会把它挤出程序。请先删除或移走步骤 20。\n程序没有改动。");
        QTest::newRow("insert with step 20 taken")
            << int(PANEL_INSERTSTEP) << 1 << lastTaken << taken;
        QTest::newRow("duplicate with step 20 taken")
            << int(PANEL_DUPLICATE) << 1 << lastTaken << taken;
        QTest::newRow("insert with a jump to an empty step 20")
            << int(PANEL_INSERTSTEP) << 1 << lastJumpedTo
            << QStringLiteral("步骤 5 跳到步骤 20，这样做会把步骤 20 挤出程序。请先改动这个跳转。\n"
                              "程序没有改动。");
        QTest::newRow("duplicate step 20")
            << int(PANEL_DUPLICATE) << 19 << full
            << QStringLiteral("步骤 20 是最后一步，后面没有位置可以复制到。\n程序没有改动。");
        QTest::newRow("move step 1 up") << int(PANEL_MOVEUP) << 0 << full
                                        << QStringLiteral("步骤 1 已经在最前面。\n程序没有改动。");
        QTest::newRow("move step 20 down")
            << int(PANEL_MOVEDOWN) << 19 << full
            << QStringLiteral("步骤 20 已经在最后面。\n程序没有改动。");
        QTest::newRow("no step checked")
            << int(PANEL_DELETESTEP) << -1 << full
            << QStringLiteral("没有勾选步骤：请先点一下要编辑的步骤。");
#ifndef _WIN32
        QTest::newRow("moving a FIFO")
            << int(PANEL_MOVEUP) << 6 << full
            << QStringLiteral("步骤 7（CODE/06.pavre）不是普通文件、无法读取或大于 1 MB，"
                              "不能移动或改写。\n程序没有改动。");
#endif
        QTest::newRow("a folder in CODE") << int(PANEL_INSERTSTEP) << 1 << full << "folder";
    }
    void refused() {
        QFETCH(int, command);
        QFETCH(int, current);
        QFETCH(QList<QByteArray>, steps);
        QFETCH(QString, message);
        start(steps, current < 0 ? 0 : current);
        if (current < 0)
            CheckListItem(panelHandle, PANEL_STEPLIST, 0, 0);
#ifndef _WIN32
        if (QTest::currentDataTag() == QLatin1String("moving a FIFO"))
            QCOMPARE(::mkfifo("CODE/06.pavre", 0600), 0);
#endif
        if (message == "folder")
            QVERIFY(QDir().mkpath("CODE/backup"));
        const QList<QByteArray> before = program();

        choose(command);
        QCOMPARE(popups->seen.size(), 1);
        if (message == "folder")
            QVERIFY2(popups->seen[0].second.contains(QDir::toNativeSeparators("CODE/backup") +
                                                     " is a folder"),
                     qPrintable(popups->seen[0].second));
        else
            QCOMPARE(popups->seen[0], qMakePair(QStringLiteral("编辑程序"), message));
        QCOMPARE(program(), before);
        QCOMPARE(fixture::checkedItems(), current < 0 ? QList<int>{} : QList<int>{current});
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"CODE"});
        // A refused edit is no change: there is nothing to undo.
        choose(PANEL_UNDO);
        QCOMPARE(program(), before);
    }

    // The jump's digits where its line is shorter than "#Rnn", or goes on.
    void jumpRewritten_data() {
        QTest::addColumn<QByteArray>("jump");
        QTest::addColumn<QByteArray>("rewritten");
        QTest::newRow("one digit") << QByteArray("#R5") << QByteArray("#R12");
        QTest::newRow("no digit") << QByteArray("#R") << QByteArray("#R12");
        QTest::newRow("one digit, then a line end")
            << QByteArray("#R5\nx") << QByteArray("#R12\nx");
        QTest::newRow("one digit, then CR LF") << QByteArray("#R5\r\nx") << QByteArray("#R12\r\nx");
        QTest::newRow("any first byte, text after")
            << QByteArray("xR03 ok") << QByteArray("xR12 ok");
    }
    void jumpRewritten() {
        QFETCH(QByteArray, jump);
        QFETCH(QByteArray, rewritten);
        QCOMPARE(QByteArray::fromStdString(WithJumpTo(jump.toStdString(), 11)), rewritten);
    }

    // During a run, the menu's edits and undo are dimmed, and their
    // shortcuts do nothing.
    void dimmedDuringARun() {
        start(kProgram, 1);
        SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_DIMMED, 0);
        fixture::press(PANEL_GO);
        for (int id : {PANEL_INSERTSTEP, PANEL_DELETESTEP, PANEL_MOVEUP, PANEL_MOVEDOWN,
                       PANEL_DUPLICATE, PANEL_UNDO, PANEL_REDO})
            QVERIFY2(!command(id)->isEnabled(), qPrintable(command(id)->text()));
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        QVERIFY(QTest::qWaitForWindowActive(rte::panelWidget(panelHandle)));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        fixture::runQueuedEvents();
        QCOMPARE(program(), kProgram);
        fixture::press(PANEL_GO);
        QVERIFY(command(PANEL_DELETESTEP)->isEnabled());
        // And after STOP the shortcut works on the step list.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        fixture::runQueuedEvents();
        QCOMPARE(program(), (QList<QByteArray>{A, kJumpToA, D, E, jumpToD("03"), kNone, ""}));
    }

    // The undo and redo entries (and so their shortcuts) say what they would
    // undo and redo, in the language shown; each is dimmed when it has
    // nothing to do, and during a run.
    void undoEntriesSayWhat_data() {
        QTest::addColumn<int>("change"); // the command, or PANEL_SAVE, PANEL_IMPORT
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("save") << int(PANEL_SAVE) << "保存步骤 2" << "save of step 2";
        QTest::newRow("insert") << int(PANEL_INSERTSTEP) << "插入步骤 2" << "insertion of step 2";
        QTest::newRow("delete") << int(PANEL_DELETESTEP) << "删除步骤 2" << "deletion of step 2";
        QTest::newRow("move up") << int(PANEL_MOVEUP) << "上移步骤 2" << "move of step 2 up";
        QTest::newRow("move down") << int(PANEL_MOVEDOWN) << "下移步骤 2" << "move of step 2 down";
        QTest::newRow("duplicate") << int(PANEL_DUPLICATE) << "复制步骤 2"
                                   << "duplication of step 2";
        // A file's name as it is: its & is no shortcut's mark.
        QTest::newRow("import") << int(PANEL_IMPORT) << "导入 R&&D.kestrap"
                                << "import of R&&D.kestrap";
    }
    void undoEntriesSayWhat() {
        QFETCH(int, change);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        Answers answers;
        answers.answers << 0; // yes, import
        start({A, B}, 1);
        const auto entries = [] {
            QString out;
            for (int id : {PANEL_UNDO, PANEL_REDO})
                out += (out.isEmpty() ? "" : " | ") + command(id)->text() +
                       (command(id)->isEnabled() ? "" : " (dimmed)");
            return out;
        };
        QCOMPARE(entries(), QStringLiteral("撤销 (dimmed) | 重做 (dimmed)"));

        if (change == PANEL_SAVE) {
            SetCtrlAttribute(panelHandle, PANEL_SAVE, ATTR_DIMMED, 0);
            ResetTextBox(panelHandle, PANEL_CODEBOX, "#R01");
            fixture::press(PANEL_SAVE);
        } else if (change == PANEL_IMPORT) {
            QFile file(work->file("R&D.kestrap"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Kestrap program 1\nstep 1 \"#0P20 \"\n");
            for (int step = 2; step <= STEP_COUNT; ++step)
                file.write("step " + QByteArray::number(step) + " none\n");
            file.write("end\n");
            file.close();
            rte::setFileSelectHandler([&](const QString&, const QString&, bool) {
                return file.fileName();
            });
            choose(PANEL_IMPORT);
            rte::setFileSelectHandler(nullptr);
        } else {
            choose(change);
        }
        QCOMPARE(entries(), "撤销 " + chinese + " | 重做 (dimmed)");
        QCOMPARE(SetLanguage("en"), 0);
        QCOMPARE(entries(), "Undo " + english + " | Redo (dimmed)");
        QCOMPARE(SetLanguage("zh_CN"), 0);

        SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_DIMMED, 0);
        fixture::press(PANEL_GO);
        QCOMPARE(entries(), "撤销 " + chinese + " (dimmed) | 重做 (dimmed)");
        fixture::press(PANEL_GO);
        QCOMPARE(entries(), "撤销 " + chinese + " | 重做 (dimmed)");

        choose(PANEL_UNDO);
        QCOMPARE(program(), (QList<QByteArray>{A, B}));
        QCOMPARE(entries(), "撤销 (dimmed) | 重做 " + chinese);
        choose(PANEL_REDO);
        QCOMPARE(entries(), "撤销 " + chinese + " | 重做 (dimmed)");
        QCOMPARE(popups->seen, (QList<QPair<QString, QString>>{}));
    }

    // Saves and edits undone and redone in order, with another program
    // changing step files meanwhile: a step changed since is named in a
    // question, and nothing is overwritten unless the operator agrees.
    void undoAmongOutsideChanges() {
        Answers answers;
        start({A, B}, 2);
        SetCtrlAttribute(panelHandle, PANEL_SAVE, ATTR_DIMMED, 0);
        ResetTextBox(panelHandle, PANEL_CODEBOX, "#R01");
        fixture::press(PANEL_SAVE); // step 3: #R01; step 4 checked
        CheckListItem(panelHandle, PANEL_STEPLIST, 0, 1);
        choose(PANEL_INSERTSTEP); // "", A, B, #R02
        QCOMPARE(program(), (QList<QByteArray>{"", A, B, "#R02"}));

        fixture::writeStep(2, "#0P99 "); // an editor changes step 3
        answers.answers << 1;            // no
        choose(PANEL_UNDO);
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked[0].startsWith("步骤 3 的文件在面板之外被改动过。"),
                 qPrintable(answers.asked[0]));
        QCOMPARE(program(), (QList<QByteArray>{"", A, "#0P99 ", "#R02"}));
        answers.answers << 0; // yes
        choose(PANEL_UNDO);
        QCOMPARE(program(), (QList<QByteArray>{A, B, "#R01"}));
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
        choose(PANEL_UNDO); // the save
        QCOMPARE(program(), (QList<QByteArray>{A, B}));
        QCOMPARE(fixture::checkedItems(), QList<int>{2});
        choose(PANEL_UNDO); // nothing left: nothing happens
        QCOMPARE(program(), (QList<QByteArray>{A, B}));

        choose(PANEL_REDO);
        QCOMPARE(program(), (QList<QByteArray>{A, B, "#R01"}));
        QCOMPARE(fixture::checkedItems(), QList<int>{3});
        QFile::remove(stepPath(4)); // nothing there: nothing changed
        choose(PANEL_REDO);
        QCOMPARE(program(), (QList<QByteArray>{"", A, B, "#R02"}));
        QCOMPARE(answers.asked.size(), 2);
        // A new change ends what can be redone.
        choose(PANEL_UNDO);
        choose(PANEL_MOVEDOWN);
        choose(PANEL_REDO);
        QCOMPARE(program(), (QList<QByteArray>{B, A, "#R02"}));
        QCOMPARE(popups->seen, (QList<QPair<QString, QString>>{}));
    }

    // What an edit killed half way left, as a start of the panel finds it:
    // the program is whole, old or new, and nothing is left beside it.
    void startFindsAnEditCutShort_data() {
        QTest::addColumn<QStringList>("left"); // folders beside CODE, "-" for no CODE
        QTest::addColumn<QByteArray>("step1");
        QTest::newRow("between the two renames: finished")
            << QStringList{"-", "CODE.old-Ab12Cd", "CODE.ready-Ab12Cd"} << QByteArray("#R05");
        QTest::newRow("after the swap: the old folder removed")
            << QStringList{"CODE.ready-Ab12Cd"} << QByteArray("#0P1 ");
        QTest::newRow("while building: undone")
            << QStringList{"CODE.new-Ab12Cd"} << QByteArray("#0P1 ");
    }
    void startFindsAnEditCutShort() {
        QFETCH(QStringList, left);
        QFETCH(QByteArray, step1);
        for (const QString& folder : left) {
            if (folder == "-")
                continue;
            QVERIFY(QDir().mkpath(folder));
            QFile f(folder + "/00.pavre");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(folder.startsWith("CODE.ready") && left.contains("-") ? "#R05" : "#R09");
        }
        if (!left.contains("-"))
            writeProgram({"#0P1 "});
        fixture::startPanel();
        QCOMPARE(program(), QList<QByteArray>{step1});
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"CODE"});
        const QString item =
            static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST))->item(0)->text();
        QVERIFY2(item.endsWith(step1 == "#R05" ? "→ 步骤 5" : "0:1"), qPrintable(item));
    }

    // A program exported and imported into another program folder: every
    // byte of every step comes back, the file is plain ASCII in short
    // lines, and the import says what it changes and can be undone.
    void exportAndImport() {
        QByteArray longStep;
        for (int i = 0; i < 3000; ++i)
            longStep += char(i * 7 % 256);
        const QList<QByteArray> steps = {"#0090#1090#2090#3090#4090#5090",
                                         "#R01",
                                         "",
                                         kNone,
                                         raw("#0P90 \r\n\x00\xe6\xad\xa5 \"100%\" "),
                                         longStep,
                                         "ends in a space "};
        start(steps, 0);
        QTemporaryDir shared, other;
        const QString file = shared.filePath("arm.kestrap");
        QString proposed;
        rte::setFileSelectHandler([&](const QString&, const QString& startPath, bool) {
            proposed = startPath;
            return file;
        });
        choose(PANEL_EXPORT);
        QCOMPARE(QFileInfo(proposed).fileName(), QDir(work->path()).dirName() + ".kestrap");
        QFile exported(file);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray text = exported.readAll();
        QVERIFY(text.startsWith("Kestrap program 1\n"));
        for (const QByteArray& line : text.split('\n')) {
            QVERIFY2(line.size() <= 80, line.constData());
            for (char c : line)
                QVERIFY(c >= 0x20 && c < 0x7F);
        }

        rte::setDirSelectHandler([&](const QString&, const QString&) { return other.path(); });
        SetCtrlAttribute(panelHandle, PANEL_OPENPROGRAM, ATTR_DIMMED, 0);
        fixture::press(PANEL_OPENPROGRAM);
        rte::setDirSelectHandler(nullptr);
        writeProgram({"#0P1 ", kNone, kNone, "#R02"});
        Answers answers;
        answers.answers << 0; // yes
        choose(PANEL_IMPORT);
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked[0].contains(
                     QStringLiteral("会改动这个程序的步骤 1、2、3、4、5、6、7（共 7 步）")),
                 qPrintable(answers.asked[0]));
        QCOMPARE(program(), steps);
        choose(PANEL_UNDO);
        QCOMPARE(program(), (QList<QByteArray>{"#0P1 ", kNone, kNone, "#R02"}));
        rte::setFileSelectHandler(nullptr);
        QCOMPARE(popups->seen, (QList<QPair<QString, QString>>{}));
    }

    // Files that are no program file: one message saying why, no question,
    // and the program as it was.
    void importRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        QByteArray good = "Kestrap program 1\n";
        for (int i = 1; i <= 20; ++i)
            good += "step " + QByteArray::number(i) + " none\n";
        good += "end\n";
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary += char(i);
        QTest::newRow("binary") << binary << "它含有控制字符（第 1 行），不是文本文件";
        QTest::newRow("no program") << QByteArray("hello\n") << "它不是 Kestrap 的程序文件";
        QTest::newRow("empty") << QByteArray() << "它不是 Kestrap 的程序文件";
        QTest::newRow("a newer version")
            << QByteArray("Kestrap program 2\nend\n") << "它是更新版本的程序文件（第 1 行）";
        QTest::newRow("cut short") << good.left(good.size() - 4) << "它没有以 end 结束";
        QTest::newRow("a step missing")
            << QByteArray(good).replace("step 7 none\n", "") << "其中没有步骤 7";
        QTest::newRow("a step twice") << QByteArray(good).replace("step 7 none", "step 8 none")
                                      << "第 9 行：步骤 8 出现了两次";
        QTest::newRow("a bad escape") << QByteArray(good).replace("step 3 none", "step 3 \"%G0\"")
                                      << "第 4 行：步骤 3 中的 % 后面应是两位十六进制数字";
        QTest::newRow("a quote not closed")
            << QByteArray(good).replace("step 3 none", "step 3 \"#R01") << "第 4 行：步骤 3 的内容";
        QTest::newRow("step 21") << QByteArray(good).replace("step 20 none", "step 21 none")
                                 << "第 21 行的步骤编号";
        QTest::newRow("non-ASCII outside a comment")
            << QByteArray(good).replace("step 3 none", "step 3 \"\xe6\xad\xa5\"")
            << "第 4 行在注释之外";
        QTest::newRow("more after the end") << good + "step 1 none\n"
                                            << "第 23 行：end 之后还有内容";
        QTest::newRow("too large") << QByteArray("huge") << "它太大了";
#ifndef _WIN32
        QTest::newRow("a FIFO") << QByteArray("fifo") << "它不是普通文件";
#endif
    }
    void importRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        start({A, B}, 0);
        QTemporaryDir shared;
        const QString file = shared.filePath("x.kestrap");
        if (text == "huge") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(100) << 20)); // sparse
#ifndef _WIN32
        } else if (text == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        rte::setFileSelectHandler([&](const QString&, const QString&, bool) { return file; });
        Answers answers;
        choose(PANEL_IMPORT); // would wait here on a FIFO
        rte::setFileSelectHandler(nullptr);
        QCOMPARE(popups->seen.size(), 1);
        QCOMPARE(popups->seen[0].first, QStringLiteral("导入程序"));
        const QString message = popups->seen[0].second;
        // The file as the system writes its paths.
        QVERIFY2(message.startsWith(
                     QStringLiteral("无法导入 %1：").arg(QDir::toNativeSeparators(file))) &&
                     message.contains(why) && message.endsWith(QStringLiteral("程序没有改动。")),
                 qPrintable(message));
        QVERIFY(answers.asked.isEmpty());
        QCOMPARE(program(), (QList<QByteArray>{A, B}));
    }

    // Each program folder keeps its own history across switches.
    void historyByProgram() {
        QTemporaryDir other;
        start({A, B}, 0);
        choose(PANEL_DELETESTEP);
        QCOMPARE(program(), QList<QByteArray>{B});
        const QString first = QDir::currentPath();

        rte::setDirSelectHandler([&](const QString&, const QString&) { return other.path(); });
        rte::setMenuHandler([](const QStringList& entries) { return int(entries.size()) - 1; });
        SetCtrlAttribute(panelHandle, PANEL_OPENPROGRAM, ATTR_DIMMED, 0);
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(QDir::currentPath(), other.path());
        writeProgram({D});
        QVERIFY(!command(PANEL_UNDO)->isEnabled()); // nothing done here yet
        choose(PANEL_UNDO);
        QCOMPARE(program(), QList<QByteArray>{D});
        choose(PANEL_INSERTSTEP);
        QCOMPARE(program(), (QList<QByteArray>{"", D}));

        rte::setDirSelectHandler([&](const QString&, const QString&) { return first; });
        fixture::press(PANEL_OPENPROGRAM);
        QCOMPARE(command(PANEL_UNDO)->text(), QStringLiteral("撤销 删除步骤 1"));
        choose(PANEL_UNDO); // the first program's delete
        QCOMPARE(program(), (QList<QByteArray>{A, B}));
        QCOMPARE(QFile(other.filePath("CODE/00.pavre")).size(), 0); // the other's edit stays
        rte::setDirSelectHandler(nullptr);
        rte::setMenuHandler(nullptr);
    }
};

QTEST_MAIN(EditTest)
#include "tst_edit.moc"
