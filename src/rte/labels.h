#pragma once

// Button labels in the platform's syntax, where "__X" marks X as the
// shortcut letter, to and from the toolkit's, where "&X" does and a literal
// "&" is doubled.

#include <QString>

namespace rte {
QString toQtLabel(const QString& label);
QString fromQtLabel(const QString& text);
} // namespace rte
