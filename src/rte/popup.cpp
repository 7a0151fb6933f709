// Message popups, through one function so that a test can answer them.

#include "ui.h"

#include "dispatch.h"
#include "testing.h"

#include <QApplication>
#include <QMessageBox>

namespace {
rte::PopupHandler popupHandler;
}

void rte::setPopupHandler(PopupHandler handler) { popupHandler = std::move(handler); }

int MessagePopup(const char* title, const char* message) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    const QString t = QString::fromUtf8(title ? title : "");
    const QString m = QString::fromUtf8(message ? message : "");
    // The screen behind the popup shows what the callback has done so far.
    rte::finishDeferred();
    if (popupHandler) {
        popupHandler(t, m);
        return RTE_OK;
    }
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, t, m, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return RTE_OK;
}
