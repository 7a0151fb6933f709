#pragma once

// A widget that is drawn again and again over a parent that stays the same
// (a knob turning, a label whose text changes) paints the parent's part
// beneath it from a kept picture, rather than having the parent draw its
// background and frame again under every change.

#include <QPixmap>

class QWidget;

namespace rte {

// What the parent of w draws beneath it, alone (its other children left
// out), at w's pixel ratio and opaque, as the parent's background is: a
// picture without an alpha channel is copied, not blended, on every drawing.
// Null for a widget without a parent.
QPixmap pictureUnder(const QWidget* w);

} // namespace rte
