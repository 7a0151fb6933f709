#pragma once

// What assistive tools (a screen reader) read of the program's windows. A
// label that shows a changing value beside a fixed name is read with both,
// and a message box reads its message as it is written; neither carries a
// character that no one can see or that cuts the text short on its way to
// the reader.

#include <QString>

class QLabel;

namespace rte {

// Text as a person can read it: a control character other than a line
// break or a tab becomes a dot, as messages show one, and zero-width
// characters go.
QString readable(const QString& text);

// Called once, when the toolkit starts.
void installAccessibleTexts();

// Shows text in label and tells assistive tools that what it reads changed.
void showLabelText(QLabel* label, const QString& text);
// Tells assistive tools that what label reads changed (its text was set).
void announceLabel(QLabel* label);

} // namespace rte
