// Message popups, through one function so that a test can answer them.

#include "popup.h"

#include "accessible.h"
#include "dispatch.h"
#include "testing.h"
#include "ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

rte::PopupHandler popupHandler;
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
    // Every character of a message can be seen: a NUL from a file, say,
    // shows as ␀ rather than ending the text there.
    const QString t = rte::readable(QString::fromStdString(title.shown()));
    const QString m = rte::readable(QString::fromStdString(message.shown()));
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
