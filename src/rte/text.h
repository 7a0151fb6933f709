#pragma once

// Texts the program shows, and the language it shows them in. A program
// writes its texts in one language of its own (the source); the operator may
// choose another, and every window then shows the translation, found in the
// program's translation files. What the program reads back from a control
// (a label, an item, a title) is always the source it gave, so its logic never
// depends on the language shown.

#include <string>
#include <vector>

// A text to show: a source text (UTF-8, in the program's own language) with
// the context it is translated in. It may hold the places %1 to %9, filled
// with the parts given by arg() in that order: texts of their own, translated
// as well, or words shown as they stand in every language (a path, a number,
// the system's own reason). A text made from parts is translated whole, so
// that each language puts the parts where its sentence needs them. A text
// with an empty context is not translated itself: it joins its parts, which
// are.
class Text {
public:
    Text() = default; // empty: shows nothing
    Text(const char* context, const char* source);
    // Words shown as they stand, never translated.
    static Text verbatim(const std::string& words);
    // The texts one after the other, each shown in the language shown.
    static Text joined(const std::vector<Text>& texts);

    Text& arg(const Text& part);
    Text& arg(const std::string& words); // as Text::verbatim
    Text& arg(const char* words);        // as Text::verbatim
    Text& arg(long long number);         // in decimal digits

    // The text with its parts, in the program's own language.
    std::string source() const;
    // The text with its parts, in the language shown now (the source where a
    // translation is missing).
    std::string shown() const;

    bool empty() const { return joined_ ? parts_.empty() : source_.empty(); }
    const std::string& context() const { return context_; }

private:
    std::string compose(bool translated) const;

    std::string context_;
    std::string source_;
    bool verbatim_ = false;
    bool joined_ = false;
    std::vector<Text> parts_;
};

// Makes a Text and marks it for the translation files, which are made from
// the sources by finding these marks: both arguments must be string literals.
#define TR(context, source) Text(context, source)

// Says which language the program's texts are written in, a code such as
// "zh_CN"; its texts need no translation file. Call before SetLanguage.
void SetSourceLanguage(const char* language);

// Shows every window of the program, and the toolkit's own dialogs and
// buttons, in language (a code such as "en" or "zh_CN"): the program's texts
// from its translation file <program>_<language>.qm, which sits where its
// forms do (the folders of the forms loaded, or where LoadPanel looks for
// one), the toolkit's from its own translations where they are installed.
// Every panel, and every window of the program's own that follows language
// changes, shows the new language before SetLanguage returns. Returns 0, or
// RTE_ERR_NO_SUCH_FILE when the program has no translation for language, or
// RTE_ERR_NOT_INITIALIZED before the engine has started: nothing changes
// then.
int SetLanguage(const char* language);
// The language shown now: the last one set, or the source language.
const char* GetLanguage();
