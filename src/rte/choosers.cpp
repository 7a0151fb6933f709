// The popups that ask the operator to choose: a menu under a control, a
// folder chooser and a file chooser. Like message popups, each goes through one function so
// that a test can answer in the operator's place.

#include "dispatch.h"
#include "fileio.h"
#include "fileio_platform.h"
#include "registry.h"
#include "testing.h"
#include "ui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <cstring>
#include <functional>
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

namespace {

// While alive, the operator acting on another control meanwhile (a button
// pressed through a screen reader, say, which the callback holds back)
// closes the chooser that is up, and its choice counts for none: a choice
// made after that action must not take effect before it.
class LeftForElsewhere {
public:
    explicit LeftForElsewhere(std::function<void()> close) {
        rte::setActionElsewhereHandler([this, close = std::move(close)] {
            left = true;
            close();
        });
    }
    ~LeftForElsewhere() { rte::setActionElsewhereHandler(nullptr); }
    bool left = false;
};

} // namespace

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
    QPointer<QMenu> shown;
    const LeftForElsewhere elsewhere([&] {
        if (shown)
            shown->close();
    });
    const auto done = [&](int chosen) {
        return elsewhere.left || chosen < 0 || chosen >= count || texts[chosen].isEmpty() ? -1
                                                                                          : chosen;
    };
    if (menuHandler)
        return done(menuHandler(texts));
    QWidget* anchor = c->widget;
    QMenu menu(anchor);
    shown = &menu;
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
    return done(chosen ? chosen->data().toInt() : -1);
}

int DirSelectPopup(const char* startFolder, const char* title, char* buffer, int bufferSize) {
    return DirSelectPopup(startFolder, Text::verbatim(title ? title : ""), buffer, bufferSize);
}

namespace {

// The bytes of a folder's path chosen in the toolkit's dialog, which knows
// names only as text: a name that is not valid UTF-8 comes back holding
// replacement characters, and is found again among the entries of its
// folder by the way it shows (when exactly one shows so).
std::string exactPath(const QString& chosen) {
    const QString absolute = QDir(chosen).absolutePath();
    const QStringList parts = absolute.split(u'/');
    std::string path = QFile::encodeName(parts[0]).toStdString(); // empty, or a drive
    for (int i = 1; i < parts.size(); ++i) {
        std::string name = QFile::encodeName(parts[i]).toStdString();
        if (parts[i].contains(QChar::ReplacementCharacter)) {
            const std::string folder = path.empty() ? std::string(1, kPathSeparator) : path;
            int found = 0;
            std::string match;
            for (const std::string& entry : rte::fs::folderEntries(folder.c_str()))
                if (QFile::decodeName(QByteArray::fromStdString(entry)) == parts[i]) {
                    match = entry;
                    ++found;
                }
            if (found == 1)
                name = match;
        }
        path += kPathSeparator;
        path += name;
    }
    return path;
}

} // namespace

int DirSelectPopup(const char* startFolder, const Text& title, std::string* chosen) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    if (!chosen)
        return RTE_ERR_BAD_ARGUMENT;
    chosen->clear();
    const QString start = QFile::decodeName(startFolder ? startFolder : "");
    const QString t = QString::fromStdString(title.shown());
    QString answer;
    rte::finishDeferred(); // the screen behind the chooser is up to date
    QPointer<QFileDialog> shown;
    const LeftForElsewhere elsewhere([&] {
        if (shown)
            shown->reject();
    });
    if (dirSelectHandler) {
        answer = dirSelectHandler(t, start);
    } else {
        QFileDialog dialog(QApplication::activeWindow(), t, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        shown = &dialog;
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            answer = dialog.selectedFiles().constFirst();
    }
    if (elsewhere.left || answer.isEmpty())
        return VAL_NO_DIRECTORY_SELECTED;
    *chosen = exactPath(answer);
    return VAL_DIRECTORY_SELECTED;
}

int DirSelectPopup(const char* startFolder, const Text& title, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    buffer[0] = '\0';
    std::string path;
    const int status = DirSelectPopup(startFolder, title, &path);
    if (status != VAL_DIRECTORY_SELECTED)
        return status;
    if (path.size() + 1 > static_cast<std::size_t>(bufferSize))
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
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
