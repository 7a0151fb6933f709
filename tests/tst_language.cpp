// The panel in two languages: Chinese, its own, at first start; English
// chosen in 语言 at any time, shown at once in every text of the panel, the
// board's window and the traffic monitor, the toolkit's own dialogs
// included; back to Chinese exactly as it was; the logic's own values the
// same in both; and the choice kept across a restart.

#include "app/language.h"
#include "app/monitor/monitor.h"
#include "app/monitor/monitorwindow.h"
#include "app/motionsettings.h"
#include "board/simboard.h"
#include "board/window.h"
#include "fixture.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/accessible.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "steps/program.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

using fixture::labelOf;

bool hasChinese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303f) || (u >= 0x3400 && u <= 0x9fff) ||
            (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

QComboBox* languageRing() { return static_cast<QComboBox*>(fixture::widget(PANEL_LANGUAGE)); }

// Chooses the language in 语言 as the operator does, with the keyboard.
void choose(const QString& language) {
    QComboBox* ring = languageRing();
    const int target = ring->findData(language);
    QVERIFY2(target >= 0, qPrintable(language));
    for (int tries = 0; ring->currentIndex() != target && tries < ring->count(); ++tries)
        QTest::keyClick(ring, ring->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    fixture::runQueuedEvents();
    QCOMPARE(QString::fromUtf8(GetLanguage()), language);
}

TrafficMonitor* monitor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TrafficMonitor*>(w))
            return m;
    return nullptr;
}

// Every text a window shows, of it and of everything in it, visible or not:
// titles, labels, items, tips, what assistive technology reads, and the
// contents of its views; each as "class name what: text".
QStringList textsOf(QWidget* window) {
    QStringList out;
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QString where =
            QStringLiteral("%1 %2 ").arg(w->metaObject()->className(), w->objectName());
        const auto add = [&](const char* what, const QString& text) {
            if (!text.isEmpty())
                out << where + what + ": " + text;
        };
        if (w->isWindow())
            add("title", w->windowTitle());
        add("tip", w->toolTip());
        add("status tip", w->statusTip());
        add("what's this", w->whatsThis());
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) {
            add("name", a->text(QAccessible::Name));
            add("description", a->text(QAccessible::Description));
            add("value", a->text(QAccessible::Value));
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add("text", b->text());
        if (auto* l = qobject_cast<QLabel*>(w))
            add("text", l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add("title", g->title());
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add("text", e->text());
            add("placeholder", e->placeholderText());
        }
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            add("text", e->toPlainText());
            add("placeholder", e->placeholderText());
        }
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            add("special", s->specialValueText());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                add("item", c->itemText(i));
        if (auto* l = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < l->count(); ++i) {
                add("item", l->item(i)->text());
                add("item tip", l->item(i)->toolTip());
            }
    }
    return out;
}

// What assistive technology is told of a window: every text of every node of
// its accessibility tree, from the window down, each as "path what: text".
// Checked as a screen reader's user would meet them: no control's
// identifier, no character that cannot be seen, and nothing a widget shows
// left out of what is read of it.
struct Heard {
    QString where;
    QString text;
};

QString withoutMnemonic(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'&')
            text.remove(i, 1); // "&&" leaves one
    return text;
}

// What a widget shows of its own, as a reader should hear it whole: a
// label's or a button's text, or nothing.
QString shownText(const QObject* object) {
    if (const auto* l = qobject_cast<const QLabel*>(object))
        return withoutMnemonic(Qt::mightBeRichText(l->text())
                                   ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                                   : l->text());
    if (const auto* b = qobject_cast<const QAbstractButton*>(object))
        return withoutMnemonic(b->text());
    return {};
}

void listen(QAccessibleInterface* node, const QString& path, QList<Heard>* heard,
            QStringList* faults, int depth = 0) {
    if (!node || !node->isValid() || depth > 40)
        return;
    QObject* object = node->object();
    const QString where =
        path + "/" + (object ? QString::fromLatin1(object->metaObject()->className()) + " " +
                                   object->objectName()
                             : QStringLiteral("#%1").arg(node->role()));
    static const QRegularExpression identifier(QStringLiteral("\\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\\b"));
    const std::pair<QAccessible::Text, const char*> kinds[] = {{QAccessible::Name, "name"},
                                                               {QAccessible::Description, "description"},
                                                               {QAccessible::Value, "value"},
                                                               {QAccessible::Help, "help"}};
    QString everything;
    for (const auto& [kind, what] : kinds) {
        const QString text = node->text(kind);
        if (text.isEmpty())
            continue;
        everything += text + "\n";
        heard->append({where + " " + what, text});
        const QString at = where + " " + what + ": " + text;
        if (identifier.match(text).hasMatch())
            *faults << "an identifier: " + at;
        for (const QChar c : text)
            if ((c.category() == QChar::Other_Control && c != u'\n' && c != u'\t') ||
                c.category() == QChar::Other_Format) {
                *faults << QStringLiteral("an invisible character U+%1: ")
                               .arg(c.unicode(), 4, 16, QLatin1Char('0')) + at;
                break;
            }
    }
    const QString shown = rte::readable(shownText(object));
    if (!shown.isEmpty() && !everything.contains(shown))
        *faults << "cut short: " + where + " shows \"" + shown + "\" but reads \"" +
                       everything.trimmed() + "\"";
    // A list's items are read as its children, each whole.
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i))
            children << child->text(QAccessible::Name);
        listen(node->child(i), where, heard, faults, depth + 1);
    }
    if (const auto* list = qobject_cast<const QListWidget*>(object))
        for (int i = 0; i < list->count(); ++i)
            if (!children.contains(rte::readable(list->item(i)->text())))
                *faults << "cut short: " + where + " item " + list->item(i)->text();
}

// Walks window's accessibility tree; the faults found go to faults.
QList<Heard> listenTo(QWidget* window, QStringList* faults) {
    QList<Heard> heard;
    listen(QAccessible::queryAccessibleInterface(window), QString(), &heard, faults);
    return heard;
}

// The texts of the panel, the board's window and the monitor.
QStringList everyText() {
    return textsOf(rte::panelWidget(panelHandle)) + textsOf(board::SimulatedBoardWindow()) +
           textsOf(monitor());
}

// The rates that the board's window and the monitor show move with time;
// everything else stays as it was while nothing happens.
QStringList steadyTexts() {
    QStringList out;
    for (const QString& t : everyText())
        if (!t.startsWith(QLatin1String("QLabel status ")) &&
            !t.startsWith(QLatin1String("QLabel rate ")))
            out << t;
    return out;
}

// Texts in Chinese that English leaves: the name of the language 中文 in
// the ring that offers it, written as its speakers write it.
bool stillChinese(const QString& text) {
    return hasChinese(text) && !text.endsWith(QStringLiteral("item: 中文"));
}

QString toolkitOkButton() {
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

QString toolkitLookIn() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    return label ? label->text() : QString();
}

// The texts of the motion settings dialog, opened and closed as the
// operator does.
void dialogTexts(QStringList* texts) {
    fixture::press(PANEL_SETTINGS);
    QWidget* dialog = rte::panelWidget(SettingsPanel());
    QTRY_VERIFY(dialog && dialog->isVisible());
    *texts = textsOf(dialog);
    QTest::mouseClick(rte::controlWidget(SettingsPanel(), SETTINGS_CANCEL), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> work;
    std::unique_ptr<fixture::Popups> popups;

private slots:
    void initTestCase() {
        // As the program starts: the board before the panel.
        QVERIFY(StartSimulatedBoard() > 0);
    }
    void cleanupTestCase() {
        // The settings dialog, made when it was first opened, goes with the
        // test program.
        if (SettingsPanel() > 0)
            DiscardPanel(SettingsPanel());
    }
    void init() {
        work = std::make_unique<fixture::WorkDir>();
        // A program whose steps show each kind of reading.
        fixture::writeStep(0, "#0120#1045#2135#3060#4090#5010");
        fixture::writeStep(1, "#R01");
        fixture::writeStep(2, QByteArray(95, 'x'));
        fixture::startPanel();
        QCOMPARE(EnableTrafficMonitor(panelHandle), 0);
        popups = std::make_unique<fixture::Popups>();
    }
    void cleanup() {
        popups.reset();
        if (fixture::intVal(PANEL_GOLED) != 0)
            fixture::press(PANEL_GO);
        if (fixture::linkState() != 0)
            fixture::pressLink();
        monitor()->hide();
        fixture::stopPanel();
        work.reset();
    }

    void chineseAtFirstStart() {
        QCOMPARE(QString::fromUtf8(GetLanguage()), QStringLiteral("zh_CN"));
        QCOMPARE(languageRing()->currentText(), QStringLiteral("中文"));
        QCOMPARE(rte::panelWidget(panelHandle)->windowTitle(),
                 QDir::toNativeSeparators(QDir::currentPath()) +
                     QStringLiteral(" — Kestrap 舵机控制面板"));
        QCOMPARE(static_cast<QAbstractButton*>(fixture::widget(PANEL_QUIT))->text(),
                 QStringLiteral("退出(&Q)"));
        // The toolkit's own buttons and dialogs speak the panel's language.
        QCOMPARE(toolkitOkButton(), QStringLiteral("确定"));
        QCOMPARE(toolkitLookIn(), QStringLiteral("查找范围："));
        int dimmed = -1;
        QCOMPARE(GetCtrlAttribute(panelHandle, PANEL_LANGUAGE, ATTR_DIMMED, &dimmed), 0);
        QCOMPARE(dimmed, 0);
    }

    // Each control's text in both languages, in the look where it shows it.
    void everyControl_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("look"); // "down", "up" (connected) or "running"
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        struct Row {
            const char* name;
            int control;
            const char* look;
            const char* chinese;
            const char* english;
        };
        // Buttons and lamps by their label, the others by their name.
        const Row rows[] = {
            {"link, down", PANEL_LINK, "down", "连接", "Connect"},
            {"link, up", PANEL_LINK, "up", "断开", "Disconnect"},
            {"lamp of the link", PANEL_LINKLED, "down", "已连接", "Connected"},
            {"port", PANEL_COMPORT, "down", "串口", "Serial port"},
            {"baud rate", PANEL_PORTSET, "down", "波特率", "Baud rate"},
            {"knob 0", PANEL_ANGLE0, "down", "通道 0", "Channel 0"},
            {"knob 1", PANEL_ANGLE1, "down", "通道 1", "Channel 1"},
            {"knob 2", PANEL_ANGLE2, "down", "通道 2", "Channel 2"},
            {"knob 3", PANEL_ANGLE3, "down", "通道 3", "Channel 3"},
            {"knob 4", PANEL_ANGLE4, "down", "通道 4", "Channel 4"},
            {"knob 5", PANEL_ANGLE5, "down", "通道 5", "Channel 5"},
            {"timer 0", PANEL_TIMER0, "down", "通道 0 重复定时器", "Channel 0 repeat timer"},
            {"timer 5", PANEL_TIMER5, "down", "通道 5 重复定时器", "Channel 5 repeat timer"},
            {"centre all", PANEL_ALLM, "down", "全部归中", "Centre all"},
            {"instruction", PANEL_CODEBOX, "down", "指令", "Instruction"},
            {"generate", PANEL_CREAT, "down", "生成指令", "Generate"},
            {"steps", PANEL_STEPLIST, "down", "步骤", "Steps"},
            {"return", PANEL_RUTREN, "down", "返回指令", "Return"},
            {"save", PANEL_SAVE, "down", "保存", "Save"},
            {"single step", PANEL_STEP, "down", "单步", "Single step"},
            {"return step", PANEL_RETSTEP, "down", "返回到步骤", "Return to step"},
            {"GO", PANEL_GO, "up", "&GO", "&GO"},
            {"STOP", PANEL_GO, "running", "S&TOP", "S&TOP"},
            {"period", PANEL_PERIOD, "down", "周期 (秒)", "Period (s)"},
            {"lamp of the run", PANEL_GOLED, "down", "运行中", "Running"},
            {"run timer", PANEL_RUNTIMER, "down", "运行定时器", "Run timer"},
            {"quit", PANEL_QUIT, "down", "退出(&Q)", "&Quit"},
            {"open program", PANEL_OPENPROGRAM, "down", "打开程序…", "Open program…"},
            {"language", PANEL_LANGUAGE, "down", "语言", "Language"},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.control << r.look << QString::fromUtf8(r.chinese)
                                  << QString::fromUtf8(r.english);
    }
    void everyControl() {
        QFETCH(int, control);
        QFETCH(QString, look);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        if (look != "down")
            fixture::pressLink(); // the simulated board, the default port
        if (look == "running")
            fixture::press(PANEL_GO);
        QWidget* w = fixture::widget(control);
        auto* button = qobject_cast<QAbstractButton*>(w);
        const auto shown = [&] { return button ? button->text() : w->accessibleName(); };
        const QByteArray label = button ? labelOf(control) : QByteArray();
        QCOMPARE(shown(), chinese);
        choose("en");
        QCOMPARE(shown(), english);
        // The logic reads back what it set, whatever is shown.
        if (button)
            QCOMPARE(labelOf(control), label);
        choose("zh_CN");
        QCOMPARE(shown(), chinese);
    }

    // Switched in the middle of a run, with the board connected and the
    // monitor open: nothing Chinese is left anywhere but the name 中文, and
    // back in Chinese every text is what it was.
    void everyTextAndBack() {
        fixture::pressLink();
        const auto said = [this] {
            QStringList out;
            for (const auto& [title, message] : popups->seen)
                out << title + ": " + message;
            return out.join('\n');
        };
        QTRY_VERIFY2(board::SimulatedBoardWindow()->isVisible(), qPrintable(said()));
        fixture::press(PANEL_ALLM);
        QWidget* root = rte::panelWidget(panelHandle);
        QApplication::setActiveWindow(root);
        QTest::keyClick(root, Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY(monitor()->isVisible());
        SetCtrlVal(panelHandle, PANEL_PERIOD, 60.0); // ticks only as the test gives them
        fixture::press(PANEL_GO);
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1); // plays step 1
        QTRY_VERIFY(board::SimulatedBoardWindow()->logText().contains("指令结束"));
        // Shown, not only recorded: the monitor draws what arrives in batches.
        QTRY_VERIFY(monitor()->findChild<QPlainTextEdit*>()->toPlainText().contains("#0120"));
        fixture::runQueuedEvents();
        fixture::settlePortList();

        const QStringList chinese = steadyTexts();
        QVERIFY(chinese.filter("→ 步骤 1").size() == 1); // the readings are there
        choose("en");
        QStringList left;
        for (const QString& t : everyText())
            if (stillChinese(t))
                left << t;
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
        const QStringList english = everyText();
        for (const char* expected :
             {"stepList item: Step 2   → step 1",
              "stepList item: Step 3   xxxxxxxxxxxxxxxxxxxx… (more than 90 bytes)",
              "QLineEdit  text: Simulated servo board (", "QPushButton  text: Clear",
              "board::BoardWindow  title: Simulated servo board",
              "channel 5→10°, end of the step"}) {
            QVERIFY2(!english.filter(QString::fromUtf8(expected)).isEmpty(),
                     qPrintable(QString::fromUtf8(expected) + "\n" + english.join('\n')));
        }
        QVERIFY(root->windowTitle().endsWith(" — Kestrap servo control panel"));
        QCOMPARE(labelOf(PANEL_GO), QByteArray("S__TOP"));
        QCOMPARE(labelOf(PANEL_LINK), QByteArray("断开"));

        choose("zh_CN");
        const QStringList back = steadyTexts();
        QStringList differ;
        for (const QString& t : back)
            if (!chinese.contains(t))
                differ << "+ " + t;
        for (const QString& t : chinese)
            if (!back.contains(t))
                differ << "- " + t;
        QVERIFY2(back == chinese, qPrintable(differ.join('\n')));
    }

    // What a screen reader hears of the panel, the board's window, the
    // monitor and the motion settings dialog, in both languages: no
    // identifier, no invisible character, nothing cut short; in English no
    // Chinese but the name 中文.
    void screenReaderHearsEveryWindow() {
        fixture::writeStep(3, QByteArray("a\0b\xe2\x80\x8b" "c", 7));
        StepsChanged();
        fixture::pressLink();
        QTRY_VERIFY(board::SimulatedBoardWindow()->isVisible());
        QWidget* root = rte::panelWidget(panelHandle);
        QApplication::setActiveWindow(root);
        QTest::keyClick(root, Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY(monitor()->isVisible());
        fixture::press(PANEL_ALLM);
        QTRY_VERIFY(monitor()->findChild<QPlainTextEdit*>()->toPlainText().contains("#0090"));
        SetCtrlVal(panelHandle, PANEL_NOTICE, Text::verbatim("a notice"));
        fixture::press(PANEL_SETTINGS);
        QWidget* dialog = rte::panelWidget(SettingsPanel());
        QTRY_VERIFY(dialog && dialog->isVisible());
        for (const char* language : {"zh_CN", "en"}) {
            choose(language);
            QStringList faults;
            QList<Heard> heard;
            for (QWidget* window : {root, static_cast<QWidget*>(board::SimulatedBoardWindow()),
                                    static_cast<QWidget*>(monitor()), dialog})
                heard += listenTo(window, &faults);
            if (QLatin1String(language) == QLatin1String("en"))
                for (const Heard& h : heard)
                    if (hasChinese(h.text) && h.text != QStringLiteral("中文"))
                        faults << "Chinese in English: " + h.where + ": " + h.text;
            for (const QString& f : faults)
                qWarning().noquote() << f; // all of them, beyond what a failure shows
            QVERIFY2(faults.isEmpty(), qPrintable(QString::fromLatin1(language) + "\n" +
                                                  faults.join('\n')));
        }
        choose("zh_CN");
        QTest::mouseClick(rte::controlWidget(SettingsPanel(), SETTINGS_CANCEL), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
    }

    // The motion settings dialog, a panel of its own form, speaks the
    // language shown when it opens.
    void settingsDialog() {
        QStringList chinese, english, again;
        dialogTexts(&chinese);
        QVERIFY(!chinese.filter(QStringLiteral("保存在 ")).isEmpty());
        choose("en");
        dialogTexts(&english);
        QStringList left;
        for (const QString& t : english)
            if (stillChinese(t))
                left << t;
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
        QVERIFY(!english.filter(QStringLiteral("Kept in ")).isEmpty());
        choose("zh_CN");
        dialogTexts(&again);
        QCOMPARE(again, chinese);
    }

    void toolkitFollows() {
        choose("en");
        QCOMPARE(toolkitOkButton(), QStringLiteral("OK"));
        QCOMPARE(toolkitLookIn(), QStringLiteral("Look in:"));
        choose("zh_CN");
        QCOMPARE(toolkitOkButton(), QStringLiteral("确定"));
    }

    // Messages are translated whole, with their parts in place.
    void messagesInEnglish() {
        choose("en");
        SetCtrlAttribute(panelHandle, PANEL_SAVE, ATTR_DIMMED, 0);
        ResetTextBox(panelHandle, PANEL_CODEBOX, "no instruction");
        fixture::press(PANEL_SAVE);
        // A device in the test's own folder: no other program can make it
        // appear between the choice and the press.
        const int port = ComPortNumberForDevice(work->file("ttyGONE").toLocal8Bit().constData());
        fixture::choosePort(port);
        fixture::pressLink();
        QCOMPARE(popups->seen.size(), 2);
        QCOMPARE(popups->seen[0].first, QStringLiteral("Generate"));
        QCOMPARE(popups->seen[0].second, QStringLiteral("No instruction has been made yet"));
        QCOMPARE(popups->seen[1].first, QStringLiteral("Cannot connect"));
        const QString device = QString::fromStdString(ComPortDevice(port));
        QVERIFY2(popups->seen[1].second.startsWith("Cannot open the serial port " + device + ": " +
                                                   QString::fromUtf8(GetComErrorText(port)) +
                                                   "\n"),
                 qPrintable(popups->seen[1].second));
        QVERIFY2(!hasChinese(popups->seen[1].second), qPrintable(popups->seen[1].second));
        popups->seen.clear();
    }

    // The system's reason in a message is the system's own words whatever
    // the panel speaks, and whichever part of the program met it: a device
    // that is not there, and a monitor saved into a folder.
    void systemReasonsAsTheSystemGivesThem_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << "zh_CN";
        QTest::newRow("English") << "en";
    }
    void systemReasonsAsTheSystemGivesThem() {
        QFETCH(QString, language);
        choose(language);
        const int port = ComPortNumberForDevice(work->file("ttyGONE").toLocal8Bit().constData());
        fixture::choosePort(port);
        fixture::pressLink();
        QCOMPARE(popups->seen.size(), 1);
        const QString gone = QString::fromLocal8Bit(std::strerror(ENOENT));
        QVERIFY2(popups->seen[0].second.contains(gone), qPrintable(popups->seen[0].second));
        QCOMPARE(QString::fromUtf8(GetComErrorText(port)), gone);
        popups->seen.clear();

        QString why;
        TrafficMonitor monitor;
        QVERIFY(!monitor.saveTo(work->path(), &why));
        QCOMPARE(why, QString::fromLocal8Bit(std::strerror(EISDIR)));
        choose("zh_CN");
    }

    // What is kept is what the operator chose last, and a start speaks it.
    void keptAcrossARestart() {
        choose("en");
        char kept[16] = "";
        QCOMPARE(GetUserSetting("panel/language", kept, sizeof kept), 1);
        QCOMPARE(QByteArray(kept), QByteArray("en"));
        fixture::stopPanel();
        fixture::restartPanel();
        QCOMPARE(QString::fromUtf8(GetLanguage()), QStringLiteral("en"));
        QCOMPARE(languageRing()->currentText(), QStringLiteral("English"));
        QCOMPARE(static_cast<QAbstractButton*>(fixture::widget(PANEL_QUIT))->text(),
                 QStringLiteral("&Quit"));
        QCOMPARE(toolkitOkButton(), QStringLiteral("OK"));
        // That panel was loaded while English was shown: its form's texts
        // are still known in Chinese.
        choose("zh_CN");
        QCOMPARE(static_cast<QAbstractButton*>(fixture::widget(PANEL_QUIT))->text(),
                 QStringLiteral("退出(&Q)"));
        fixture::stopPanel();
        fixture::restartPanel();
        QCOMPARE(QString::fromUtf8(GetLanguage()), QStringLiteral("zh_CN"));
        QCOMPARE(static_cast<QAbstractButton*>(fixture::widget(PANEL_QUIT))->text(),
                 QStringLiteral("退出(&Q)"));
    }

    // A kept language that the panel does not offer, or whose translation
    // is missing, starts the panel in Chinese.
    void unusableLanguages_data() {
        QTest::addColumn<QString>("from"); // the language shown before
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<bool>("translationThere");
        QTest::newRow("not offered") << "en" << QByteArray("fr") << true;
        QTest::newRow("not a language") << "en" << QByteArray("../../etc/passwd") << true;
        QTest::newRow("translation missing") << "zh_CN" << QByteArray("en") << false;
    }
    void unusableLanguages() {
        QFETCH(QString, from);
        QFETCH(QByteArray, kept);
        QFETCH(bool, translationThere);
        choose(from);
        QCOMPARE(SetUserSetting("panel/language", kept.constData()), 0);
        if (!translationThere)
            SetProgramName("no-such-program", "Kestrap"); // its translations are nowhere
        RestoreLanguage();                                // as a start does
        SetProgramName("kestrap", "Kestrap");
        QCOMPARE(QString::fromUtf8(GetLanguage()), QStringLiteral("zh_CN"));
        QCOMPARE(languageRing()->currentText(), QStringLiteral("中文"));
        QCOMPARE(static_cast<QAbstractButton*>(fixture::widget(PANEL_QUIT))->text(),
                 QStringLiteral("退出(&Q)"));
    }

    // Chosen when its translation cannot be found (a broken installation):
    // one message, and the panel stays as it was.
    void choiceRefusedWithoutATranslation() {
        fixture::settlePortList();
        const QStringList before = steadyTexts();
        SetProgramName("no-such-program", "Kestrap");
        QComboBox* ring = languageRing();
        QTest::keyClick(ring, Qt::Key_Down);
        fixture::runQueuedEvents();
        SetProgramName("kestrap", "Kestrap");
        QCOMPARE(QString::fromUtf8(GetLanguage()), QStringLiteral("zh_CN"));
        QCOMPARE(ring->currentText(), QStringLiteral("中文"));
        QCOMPARE(popups->seen.size(), 1);
        QVERIFY2(popups->seen[0].second.contains("(en)") ||
                     popups->seen[0].second.contains("（en）"),
                 qPrintable(popups->seen[0].second));
        popups->seen.clear();
        QCOMPARE(steadyTexts(), before);
        char kept[16] = "";
        QCOMPARE(GetUserSetting("panel/language", kept, sizeof kept), 0);
    }
};

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
