// The language the program's texts are shown in, and switching it: the
// program's translation and the toolkit's, for any program, with windows
// or without.

#include "text.h"

#include "datafiles.h"
#include "programname.h"
#include "status.h"
#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

QByteArray sourceLanguage;
QByteArray language; // shown now; empty for the source language
bool languageSet = false;
std::unique_ptr<QTranslator> programTranslator;
std::unique_ptr<QTranslator> toolkitTranslator;

// The toolkit's own translations for language: where the toolkit is
// installed, or in the folder translations beside the program, as a
// program that brings its own toolkit has them.
std::unique_ptr<QTranslator> toolkitTranslation(const QString& language) {
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qtbase_") + language;
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        translator->load(name,
                         QCoreApplication::applicationDirPath() + QStringLiteral("/translations")))
        return translator;
    return nullptr;
}

void (*shownAgain)(bool) = nullptr;

} // namespace

void rte::setLanguageChangeHook(void (*hook)(bool programTexts)) { shownAgain = hook; }

void SetSourceLanguage(const char* language) { sourceLanguage = language ? language : ""; }

const char* GetLanguage() {
    return language.isEmpty() ? sourceLanguage.constData() : language.constData();
}

int SetLanguage(const char* code) {
    if (!QCoreApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    const QString wanted = QString::fromUtf8(code ? code : "");
    if (wanted.isEmpty())
        return RTE_ERR_BAD_ARGUMENT;
    // Every window would show again what it shows already.
    if (languageSet && wanted.toUtf8() == GetLanguage())
        return RTE_OK;
    std::unique_ptr<QTranslator> program;
    if (wanted.toUtf8() != sourceLanguage) {
        program = std::make_unique<QTranslator>();
        const QString name = QStringLiteral("%1_%2.qm")
                                 .arg(QString::fromLocal8Bit(rte::programFolderName()), wanted);
        bool found = false;
        for (const QString& folder : rte::formFolders())
            found = found || program->load(QDir(folder).filePath(name));
        found = found || program->load(rte::findBesideProgram(name));
        if (!found)
            return RTE_ERR_NO_SUCH_FILE;
    }
    // Without the toolkit's translations its dialogs stay in its own
    // language (English), which does not keep the program from switching.
    std::unique_ptr<QTranslator> toolkit = toolkitTranslation(wanted);

    // From the program's own language to itself (the first choice at start)
    // only the toolkit's texts change: the panels show what they show.
    const bool programTexts = programTranslator || program;
    for (auto* old : {programTranslator.get(), toolkitTranslator.get()})
        if (old)
            QCoreApplication::removeTranslator(old);
    programTranslator = std::move(program);
    toolkitTranslator = std::move(toolkit);
    for (auto* now : {programTranslator.get(), toolkitTranslator.get()})
        if (now)
            QCoreApplication::installTranslator(now);
    language = wanted.toUtf8() == sourceLanguage ? QByteArray() : wanted.toUtf8();
    languageSet = true;

    // The toolkit tells every window of the change by posted events: handled
    // now, so that every window shows the new language when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    if (shownAgain)
        shownAgain(programTexts);
    return RTE_OK;
}
