#pragma once

// Hooks into the engine for tests and for the program's own windows: the
// widgets behind handles, a stand-in for the operator at message popups, and
// a way to deliver a timer tick at a moment of the caller's choosing.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace rte {

QWidget* panelWidget(int panel);
QWidget* controlWidget(int panel, int control);

// While set, MessagePopup calls the handler instead of showing a box.
using PopupHandler = std::function<void(const QString& title, const QString& message)>;
void setPopupHandler(PopupHandler handler);

// While set, ConfirmPopup and GenericMessagePopup call the handler with the
// title, the message and the buttons' texts (ConfirmPopup's: "Yes", "No")
// and take the index of the button it returns (-1, or any other: the box was
// closed).
using QuestionHandler =
    std::function<int(const QString& title, const QString& message, const QStringList& buttons)>;
void setQuestionHandler(QuestionHandler handler);

// While set, RunPopupMenu calls the handler with the entries and returns
// what it returns (an index, or -1), and DirSelectPopup calls its handler
// with the title and the start folder and takes its answer (empty: cancelled).
using MenuHandler = std::function<int(const QStringList& entries)>;
void setMenuHandler(MenuHandler handler);
using DirSelectHandler = std::function<QString(const QString& title, const QString& start)>;
void setDirSelectHandler(DirSelectHandler handler);
// The same for FileSelectPopup, told whether the file is to be written.
using FileSelectHandler =
    std::function<QString(const QString& title, const QString& start, bool forSaving)>;
void setFileSelectHandler(FileSelectHandler handler);

// Delivers one tick to a timer control's callback, exactly as the timer
// would, if and only if the timer is enabled. Returns 1 when a tick was
// delivered, 0 when the timer is disabled, or a negative status.
int fireTimer(int panel, int control);

} // namespace rte
