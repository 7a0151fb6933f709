#include "mouse.h"

#include "registry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <vector>

using namespace rte;

namespace {

// Sees every left-button release in the program and passes each one made on
// a panel to all of that panel's controls with extended mouse events.
class LeftReleases : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        Panel* panel = w ? findPanelOf(w->window()) : nullptr;
        // A release that the widget under it does not take is offered to its
        // parents too: one delivery per release.
        if (!panel || panel->leftReleasePending)
            return false;
        panel->leftReleasePending = true;
        const QPoint at =
            w->mapTo(panel->root, static_cast<QMouseEvent*>(event)->position().toPoint());
        const int handle = panel->handle;
        // After the widget has taken the release (a knob takes its final
        // value then), so that the callbacks see that value.
        QTimer::singleShot(0, panel->root, [handle, at] {
            Panel* p = findPanel(handle);
            if (!p)
                return;
            p->leftReleasePending = false;
            std::vector<int> receivers;
            for (const auto& [id, c] : p->controls)
                if (c.extended)
                    receivers.push_back(id);
            for (int id : receivers)
                deliver(handle, id, EVENT_LEFT_BUTTON_RELEASED, at.y(), at.x());
        });
        return false;
    }
};

void watchLeftReleases() {
    static LeftReleases* watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new LeftReleases(qApp);
    qApp->installEventFilter(watch);
}

} // namespace

int EnableExtendedMouseEvents(int panel, int control, double samplingPeriod) {
    if (!findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    Control* c = findControl(panel, control);
    if (!c || !c->widget)
        return RTE_ERR_BAD_CONTROL;
    if (!std::isfinite(samplingPeriod) || samplingPeriod <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    c->extended = true;
    c->samplingMs = static_cast<int>(std::clamp(std::round(samplingPeriod * 1000), 1.0, 60000.0));
    // Pointer moves over the control are reported even with no button held.
    c->widget->setMouseTracking(true);
    watchLeftReleases();
    return RTE_OK;
}
