#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstring>
#include <memory>

namespace {

enum { MAX_STORE_BYTES = 64 * 1024 }; // far more than any panel keeps

QString chosenFile; // empty: the user's own
std::unique_ptr<QSettings> store;
bool setAside = false;

// The program's own folder of the user's configuration, named as the program
// names itself ("<Title>/<title>.ini", see SetProgramName).
QString userFile() {
    const QString name = QCoreApplication::applicationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name +
           u'/' + name.toLower() + QStringLiteral(".ini");
}

// The store, opened on first use; null when it is set aside.
QSettings* settings() {
    if (store || setAside)
        return store.get();
    const QString file = chosenFile.isEmpty() ? userFile() : chosenFile;
    const QFileInfo info(file);
    if (info.exists() && (!info.isFile() || info.size() > MAX_STORE_BYTES)) {
        setAside = true;
        return nullptr;
    }
    store = std::make_unique<QSettings>(file, QSettings::IniFormat);
    return store.get();
}

QString keyOf(const char* key) { return QString::fromUtf8(key); }

} // namespace

int GetUserSetting(const char* key, char* buffer, int bufferSize) {
    if (!key || !*key || !buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    buffer[0] = '\0';
    QSettings* s = settings();
    if (!s)
        return 0;
    const QVariant value = s->value(keyOf(key));
    if (!value.isValid())
        return 0;
    const QByteArray bytes = value.toString().toLocal8Bit();
    if (bytes.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return 1;
}

int SetUserSetting(const char* key, const char* value) {
    if (!key || !*key || !value)
        return RTE_ERR_BAD_ARGUMENT;
    QSettings* s = settings();
    if (!s)
        return RTE_ERR_FILE_IO;
    const QString text = QString::fromLocal8Bit(value);
    const QVariant present = s->value(keyOf(key));
    if (present.isValid() && present.toString() == text)
        return RTE_OK; // nothing to write
    s->setValue(keyOf(key), text);
    s->sync();
    return s->status() == QSettings::NoError ? RTE_OK : RTE_ERR_FILE_IO;
}

int RemoveUserSetting(const char* key) {
    if (!key || !*key)
        return RTE_ERR_BAD_ARGUMENT;
    QSettings* s = settings();
    if (!s)
        return RTE_ERR_FILE_IO;
    if (!s->contains(keyOf(key)))
        return RTE_OK;
    s->remove(keyOf(key));
    s->sync();
    return s->status() == QSettings::NoError ? RTE_OK : RTE_ERR_FILE_IO;
}

int GetDocumentsDir(char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QByteArray bytes = QDir::toNativeSeparators(documents).toLocal8Bit();
    if (bytes.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return RTE_OK;
}

int SetUserSettingsFile(const char* path) {
    store.reset();
    setAside = false;
    chosenFile = path ? QString::fromLocal8Bit(path) : QString();
    return RTE_OK;
}
