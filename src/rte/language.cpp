// The panels in the language chosen: their texts translated as the form's
// own, and shown again when the language changes.

#include "text.h"
#include "ui.h"

#include "registry.h"
#include "shown.h"
#include "testing.h"
#include "translation.h"

namespace {

// From the program's own language to itself (the first choice at start)
// only the toolkit's texts change: the panels show what they show.
void showPanelsAgain(bool programTexts) {
    if (!programTexts)
        return;
    for (int handle : rte::panelHandles())
        rte::showAgain(rte::panelWidget(handle));
}

} // namespace

void rte::showPanelsInLanguage() { setLanguageChangeHook(showPanelsAgain); }

Text FormText(int panel, const char* source) {
    const rte::Panel* p = rte::findPanel(panel);
    if (!p)
        return Text::verbatim(source ? source : "");
    return Text(p->textContext.toUtf8().constData(), source);
}
