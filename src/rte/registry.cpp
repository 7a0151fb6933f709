/*
 * Holds the loaded panels in one table ordered by handle and resolves panel and control numbers to
 * their entries. A handle is reserved first and the panel is then added under it; control lookups
 * go through findPanel, which treats a panel whose window is destroyed as absent. Events reach the
 * program's callbacks through deliver, which hands dispatch the numbers rather than pointers and
 * resolves them again when the call runs.
 */
#include "registry.h"

#include "dispatch.h"
#include "testing.h"
#include "timercontrol.h"

namespace rte {
namespace {
std::map<int, Panel> panels;
// Only counts up, so the handle of a removed panel is not given out again.
int nextHandle = 1;
} // namespace

Panel* findPanel(int handle) {
    auto it = panels.find(handle);
    return it == panels.end() || !it->second.root ? nullptr : &it->second;
}

std::vector<int> panelHandles() {
    std::vector<int> handles;
    for (const auto& [handle, panel] : panels)
        if (panel.root)
            handles.push_back(handle);
    return handles;
}

QWidget* firstShownPanel(const QWidget* except) {
    for (const auto& [handle, panel] : panels)
        if (panel.root && panel.root != except && panel.root->isVisible())
            return panel.root;
    return nullptr;
}

Panel* findPanelOf(const QWidget* window) {
    for (auto& [handle, panel] : panels)
        if (window && panel.root == window)
            return &panel;
    return nullptr;
}

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (!p)
        return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

int reservePanelHandle() { return nextHandle++; }

void addPanel(Panel panel) {
    const int handle = panel.handle;
    panels[handle] = std::move(panel);
}

bool removePanel(int handle, QWidget** root) {
    // Searches the table directly: findPanel would hide an entry whose window is already gone, and
    // it could then not be erased.
    auto it = panels.find(handle);
    if (it == panels.end())
        return false;
    *root = it->second.root;
    panels.erase(it);
    return true;
}

int lookup(int panel, int control, Control** found) {
    if (!findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    Control* c = findControl(panel, control);
    // A control whose widget was destroyed counts as missing here, while findControl still returns
    // its entry.
    if (!c || !c->widget)
        return RTE_ERR_BAD_CONTROL;
    *found = c;
    return RTE_OK;
}

void deliver(int panel, int control, int event, int data1, int data2) {
    Control* c = findControl(panel, control);
    if (!c || !c->callback)
        return;
    const auto delivery = event == EVENT_TIMER_TICK ? Delivery::DropIfBusy : Delivery::Queue;
    if (event == EVENT_COMMIT && callbackRunning())
        actedElsewhere();
    dispatch(
        [panel, control, event, data1, data2] {
            // Looked up again: the control may be gone by the time a held-back
            // call runs.
            Control* now = findControl(panel, control);
            if (now && now->callback)
                now->callback(panel, control, event, now->callbackData, data1, data2);
        },
        delivery);
}

void requestPanelClose() {
    for (const auto& [handle, panel] : panels) {
        if (panel.root && panel.closeControl > 0) {
            deliver(handle, panel.closeControl, EVENT_COMMIT);
            return;
        }
    }
    QuitUserInterface(0);
}

QWidget* panelWidget(int panel) {
    Panel* p = findPanel(panel);
    return p ? p->root.data() : nullptr;
}

QWidget* controlWidget(int panel, int control) {
    Control* c = findControl(panel, control);
    return c ? c->widget.data() : nullptr;
}

int fireTimer(int panel, int control) {
    Control* c = findControl(panel, control);
    if (!c)
        return RTE_ERR_BAD_CONTROL;
    // The cast gives null for a destroyed widget as well as for one of another class, so both end
    // in the same status.
    auto* t = qobject_cast<TimerControl*>(c->widget);
    if (!t)
        return RTE_ERR_BAD_ATTRIBUTE;
    if (!t->timerEnabled())
        return 0;
    // The 1 returned below says that a tick was passed on, not that a callback ran: deliver skips
    // a control without one.
    deliver(panel, control, EVENT_TIMER_TICK);
    return 1;
}

} // namespace rte
