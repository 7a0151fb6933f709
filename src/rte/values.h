#pragma once

// Internal to the engine: the value behind an indicator.

class QCheckBox;
class QComboBox;

namespace rte {
// The indicator's value starts as the form shows it (checked is 1).
void prepareIndicator(QCheckBox* indicator);
// A ring whose form gives its items' values (the string list "itemValues",
// one value per item, in order) holds them as the items' values; without
// one, an item's text is its value.
void prepareRing(QComboBox* ring);
} // namespace rte
