// The popups that ask the operator to choose: a menu under a control, a
// folder chooser and a file chooser. Like message popups, each goes through one function so
// that a test can answer in the operator's place.

#include "dispatch.h"
#include "registry.h"
#include "testing.h"
#include "ui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <cstring>
#include <vector>

namespace rte {
namespace {
MenuHandler menuHandler;
DirSelectHandler dirSelectHandler;
FileSelectHandler fileSelectHandler;
} // namespace

void setMenuHandler(MenuHandler handler) { menuHandler = std::move(handler); }
void setDirSelectHandler(DirSelectHandler handler) { dirSelectHandler = std::move(handler); }
void setFileSelectHandler(FileSelectHandler handler) { fileSelectHandler = std::move(handler); }

} // namespace rte

using namespace rte;

int RunPopupMenu(int panel, int control, const char* const* entries, int count) {
    std::vector<Text> texts;
    for (int i = 0; entries && i < count; ++i)
        texts.push_back(Text::verbatim(entries[i] ? entries[i] : ""));
    return RunPopupMenu(panel, control, entries ? texts.data() : nullptr, count);
}

int RunPopupMenu(int panel, int control, const Text* entries, int count) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    if (!findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    Control* c = findControl(panel, control);
    if (!c || !c->widget)
        return RTE_ERR_BAD_CONTROL;
    if (count < 0 || (count > 0 && !entries))
        return RTE_ERR_BAD_ARGUMENT;
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::fromStdString(entries[i].shown());
    rte::finishDeferred(); // the screen behind the menu is up to date
    if (menuHandler) {
        const int chosen = menuHandler(texts);
        return chosen >= 0 && chosen < count && !texts[chosen].isEmpty() ? chosen : -1;
    }
    QWidget* anchor = c->widget;
    QMenu menu(anchor);
    for (int i = 0; i < count; ++i) {
        if (texts[i].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        // Entries are shown as they stand: an '&' in a folder's name is no
        // shortcut mark.
        QString shown = texts[i];
        shown.replace(u'&', QStringLiteral("&&"));
        menu.addAction(shown)->setData(i);
    }
    QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return chosen ? chosen->data().toInt() : -1;
}

int DirSelectPopup(const char* startFolder, const char* title, char* buffer, int bufferSize) {
    return DirSelectPopup(startFolder, Text::verbatim(title ? title : ""), buffer, bufferSize);
}

int DirSelectPopup(const char* startFolder, const Text& title, char* buffer, int bufferSize) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    const QString start = QString::fromLocal8Bit(startFolder ? startFolder : "");
    const QString t = QString::fromStdString(title.shown());
    QString chosen;
    rte::finishDeferred(); // the screen behind the chooser is up to date
    if (dirSelectHandler)
        chosen = dirSelectHandler(t, start);
    else
        chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), t, start,
                                                   QFileDialog::ShowDirsOnly);
    buffer[0] = '\0';
    if (chosen.isEmpty())
        return VAL_NO_DIRECTORY_SELECTED;
    const QByteArray path = QDir::toNativeSeparators(QDir(chosen).absolutePath()).toLocal8Bit();
    if (path.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return VAL_DIRECTORY_SELECTED;
}

int FileSelectPopup(const char* startPath, const Text& filter, const Text& title, int forSaving,
                    char* buffer, int bufferSize) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    const QString start = QString::fromLocal8Bit(startPath ? startPath : "");
    const QString t = QString::fromStdString(title.shown());
    QString chosen;
    rte::finishDeferred();
    QWidget* parent = QApplication::activeWindow();
    if (fileSelectHandler)
        chosen = fileSelectHandler(t, start, forSaving != 0);
    else if (forSaving)
        chosen = QFileDialog::getSaveFileName(parent, t, start,
                                              QString::fromStdString(filter.shown()));
    else
        chosen = QFileDialog::getOpenFileName(parent, t, start,
                                              QString::fromStdString(filter.shown()));
    buffer[0] = '\0';
    if (chosen.isEmpty())
        return VAL_NO_FILE_SELECTED;
    const QByteArray path =
        QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()).toLocal8Bit();
    if (path.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return QFileInfo::exists(chosen) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}
