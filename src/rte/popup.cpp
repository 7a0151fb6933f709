// Message popups, through one function so that a test can answer them.

#include "popup.h"

#include "dispatch.h"
#include "testing.h"
#include "ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

namespace {

rte::PopupHandler popupHandler;
rte::QuestionHandler questionHandler;
QPointer<QMessageBox> shownBox;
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

} // namespace

void rte::setPopupHandler(PopupHandler handler) { popupHandler = std::move(handler); }
void rte::setQuestionHandler(QuestionHandler handler) { questionHandler = std::move(handler); }

void rte::endPopups() {
    ended = true;
    if (shownBox)
        shownBox->done(QMessageBox::Ok);
}

int MessagePopup(const char* title, const char* message) {
    return MessagePopup(Text::verbatim(title ? title : ""), Text::verbatim(message ? message : ""));
}

int MessagePopup(const Text& title, const Text& message) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    if (ended)
        return RTE_OK;
    const QString t = QString::fromStdString(title.shown());
    const QString m = QString::fromStdString(message.shown());
    // The screen behind the popup shows what the callback has done so far.
    rte::finishDeferred();
    if (popupHandler) {
        popupHandler(t, m);
        return RTE_OK;
    }
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, t, breakable(m), QMessageBox::Ok, parent);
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
    const QString t = QString::fromStdString(title.shown());
    const QString m = QString::fromStdString(message.shown());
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
