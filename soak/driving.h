#pragma once

// How the long runs work the real panel: as the operator does, a press at a
// time, and reading what a control shows.

#include "panel/state.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QTest>

namespace soak {

inline void press(int control) {
    QTest::mouseClick(rte::controlWidget(panelHandle, control), Qt::LeftButton);
}

inline int intValue(int control) {
    int v = -1;
    GetCtrlVal(panelHandle, control, &v);
    return v;
}

} // namespace soak
