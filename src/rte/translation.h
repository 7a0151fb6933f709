#pragma once

// Internal to the engine: what else follows a change of language (text.h).

namespace rte {
// Called by SetLanguage once the new language is in force, with whether the
// program's own texts changed (not only the toolkit's): the panels show
// them again there. Null for nothing.
void setLanguageChangeHook(void (*hook)(bool programTexts));
} // namespace rte
