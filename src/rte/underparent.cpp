/*
 * Renders the parent's own background, cut to the widget's geometry, into a pixmap sized in device
 * pixels.
 */
#include "underparent.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace rte {

QPixmap pictureUnder(const QWidget* w) {
    QWidget* parent = w ? w->parentWidget() : nullptr;
    if (!parent)
        return {};
    const qreal ratio = w->devicePixelRatioF();
    QPixmap under(w->size() * ratio);
    under.setDevicePixelRatio(ratio);
    under.fill(parent->palette().color(QPalette::Window));
    // Without DrawChildren the parent leaves out w itself too.
    parent->render(&under, QPoint(), QRegion(w->geometry()), QWidget::DrawWindowBackground);
    return under;
}

} // namespace rte
