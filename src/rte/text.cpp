// Texts in the program's own language and in the one shown.

#include "text.h"

#include <QCoreApplication>

// Keeps texts as small trees and turns them into UTF-8 strings on request. The constructor, the
// factories and arg() store words and copied parts; source() and shown() both go through
// compose(), which walks the parts recursively with the same language choice. No translation is
// stored, so shown() looks it up afresh at each call.
Text::Text(const char* context, const char* source)
    : context_(context ? context : ""), source_(source ? source : "") {}

Text Text::verbatim(const std::string& words) {
    Text t;
    t.source_ = words;
    t.verbatim_ = true;
    return t;
}

Text Text::joined(const std::vector<Text>& texts) {
    Text t;
    t.joined_ = true;
    t.parts_ = texts;
    return t;
}

Text& Text::arg(const Text& part) {
    parts_.push_back(part);
    return *this;
}

Text& Text::arg(const std::string& words) { return arg(verbatim(words)); }
Text& Text::arg(const char* words) { return arg(verbatim(words ? words : "")); }
Text& Text::arg(long long number) { return arg(verbatim(std::to_string(number))); }

std::string Text::source() const { return compose(false); }
std::string Text::shown() const { return compose(true); }

std::string Text::compose(bool translated) const {
    // Returned before the scan for places, so a "%1" within a path stays as it is.
    if (verbatim_)
        return source_;
    if (joined_) {
        std::string out;
        for (const Text& part : parts_)
            out += part.compose(translated);
        return out;
    }
    std::string format = source_;
    // Without a running toolkit there is no translation, only the source.
    if (translated && !context_.empty() && !source_.empty() && QCoreApplication::instance())
        format = QCoreApplication::translate(context_.c_str(), source_.c_str()).toStdString();
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        // "%0", a final '%' and a place without a part stay as written; with one part, "%10" gives
        // that part followed by "0".
        const bool place = format[i] == '%' && next >= '1' && next <= '9';
        const auto n = static_cast<std::size_t>(next - '1');
        if (place && n < parts_.size()) {
            out += parts_[n].compose(translated);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
