// Message popups, through one function so that a test can answer them. No
// box is taller than the screen: a long text scrolls.

#include "popup.h"

#include "dispatch.h"
#include "testing.h"
#include "ui.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

rte::PopupHandler popupHandler;
rte::QuestionHandler questionHandler;
QPointer<QDialog> shownBox;
bool ended = false;

// A long run of characters with no place to break a line (a path, say)
// would widen the box to the screen's width: a zero-width space every so
// often lets it wrap there like any text.
QString breakable(const QString& text) {
    constexpr int kRun = 40;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// Control characters in a message (a NUL read from a file, say) show as a
// dot: a screen reader would stop at a NUL, and the others show nothing.
QString printable(QString text) {
    for (QChar& c : text)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7F)
            c = QChar(0x00B7);
    return text;
}

// The screen's room for the box shown over parent.
QRect screenArea(const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Beyond this many characters a text is never laid out whole to find out
// whether it fits: it scrolls.
constexpr int kLongText = 4000;

// Whether a message box for the text fits well within the screen's height:
// the text wrapped at the width a box gives it, with room for the button.
bool fitsOnScreen(const QString& text, const QRect& area) {
    if (text.size() > kLongText)
        return false;
    const int width = std::min(500, area.width() / 2);
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return needed.height() + 8 * metrics.lineSpacing() <= area.height() * 3 / 4;
}

// A message too long for a box: the same title, text and button, the text
// in a field of its own that scrolls, the box no taller than two thirds of
// the screen.
void showScrolling(const QString& title, const QString& text, QWidget* parent, const QRect& area) {
    QDialog box(parent);
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    auto* field = new QPlainTextEdit(&box);
    field->setReadOnly(true);
    field->setPlainText(text);
    field->setFrameShape(QFrame::NoFrame);
    field->setBackgroundRole(QPalette::Window);
    field->setAccessibleName(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(field);
    layout->addWidget(buttons);
    box.resize(std::min(560, std::max(320, area.width() / 2)), area.height() * 2 / 3);
    // Enter and Space close it, as a message box's OK; Tab reaches the text.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    shownBox = &box;
    box.exec();
}

} // namespace

void rte::setPopupHandler(PopupHandler handler) { popupHandler = std::move(handler); }
void rte::setQuestionHandler(QuestionHandler handler) { questionHandler = std::move(handler); }

void rte::endPopups() {
    ended = true;
    if (shownBox)
        shownBox->done(QDialog::Accepted);
}

int MessagePopup(const char* title, const char* message) {
    return MessagePopup(Text::verbatim(title ? title : ""), Text::verbatim(message ? message : ""));
}

int MessagePopup(const Text& title, const Text& message) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    if (ended)
        return RTE_OK;
    const QString t = printable(QString::fromStdString(title.shown()));
    const QString m = printable(QString::fromStdString(message.shown()));
    // The screen behind the popup shows what the callback has done so far.
    rte::finishDeferred();
    if (popupHandler) {
        popupHandler(t, m);
        return RTE_OK;
    }
    QWidget* parent = QApplication::activeWindow();
    const QString text = breakable(m);
    const QRect area = screenArea(parent);
    if (!fitsOnScreen(text, area)) {
        showScrolling(t, m, parent, area);
        return RTE_OK;
    }
    QMessageBox box(QMessageBox::NoIcon, t, text, QMessageBox::Ok, parent);
    // The message is text as it stands: a "<" in a path is no markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    shownBox = &box;
    box.exec();
    return RTE_OK;
}

namespace {

// Asks with the buttons given (empty texts are no buttons) and returns the
// number of the one pressed, from 1; closing the box, or a program that is
// ending, answers with the last.
int ask(const Text& title, const Text& message, const std::vector<Text>& buttons,
        bool yesNo) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    std::vector<QString> texts;
    for (const Text& b : buttons)
        if (!b.source().empty())
            texts.push_back(QString::fromStdString(b.shown()));
    const int last = static_cast<int>(texts.size());
    if (last == 0)
        return RTE_ERR_BAD_ARGUMENT;
    if (ended)
        return last;
    const QString t = printable(QString::fromStdString(title.shown()));
    const QString m = printable(QString::fromStdString(message.shown()));
    rte::finishDeferred();
    if (questionHandler) {
        const int chosen = questionHandler(t, m, QStringList(texts.begin(), texts.end()));
        return chosen >= 0 && chosen < last ? chosen + 1 : last;
    }
    QMessageBox box(QMessageBox::Question, t, breakable(m), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<QAbstractButton*> pressed;
    if (yesNo) {
        pressed.push_back(box.addButton(QMessageBox::Yes));
        pressed.push_back(box.addButton(QMessageBox::No));
    } else {
        for (int i = 0; i < last; ++i)
            pressed.push_back(box.addButton(texts[static_cast<std::size_t>(i)],
                                            i + 1 == last ? QMessageBox::RejectRole
                                                          : QMessageBox::AcceptRole));
    }
    // The last answer is the one that changes nothing: Esc gives it too.
    box.setDefaultButton(static_cast<QPushButton*>(pressed.back()));
    box.setEscapeButton(pressed.back());
    shownBox = &box;
    box.exec();
    for (int i = 0; i < last; ++i)
        if (box.clickedButton() == pressed[static_cast<std::size_t>(i)])
            return i + 1;
    return last;
}

} // namespace

int ConfirmPopup(const Text& title, const Text& message) {
    const int answer = ask(title, message, {Text::verbatim("Yes"), Text::verbatim("No")}, true);
    return answer < 0 ? answer : answer == 1 ? 1 : 0;
}

int GenericMessagePopup(const Text& title, const Text& message, const Text& button1,
                        const Text& button2, const Text& button3) {
    return ask(title, message, {button1, button2, button3}, false);
}
