// Windows kept on the screen by their frames, and where they open.

#include "placement.h"

#include "display.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <optional>

namespace rte {
namespace {

// How long after it is shown a window is still put right, and how often at
// most: a window manager may frame a window late, and may place it a little
// off what was asked, once.
constexpr int kSettleMs = 1500;
constexpr int kCheckMs = 150;
constexpr int kCorrections = 3;

int reservedWidth = 0;

// The frame the window manager has put round a shown window, as the
// manager says, or as the toolkit has learnt it; false while it has none.
bool frameFound(const QWidget* w, QMargins* margins) {
    if (!w->isVisible() || !w->windowHandle())
        return false;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (windowFrameExtents(w->windowHandle()->winId(), &left, &top, &right, &bottom) &&
        left + top + right + bottom > 0) {
        *margins = QMargins(left, top, right, bottom);
        return true;
    }
    const QRect frame = w->frameGeometry(), inside = w->geometry();
    if (frame.size() == inside.size())
        return false;
    *margins = QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                        frame.right() - inside.right(), frame.bottom() - inside.bottom());
    return true;
}

bool framed(const QWidget* w) {
    QMargins ignored;
    return frameFound(w, &ignored);
}

// The windows that the window manager frames and places; menus, tips and
// the like are the toolkit's to keep on the screen.
bool placed(const QWidget* w) {
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
    }
}

// A coordinate that keeps a length inside [low, high), or at low where it
// is longer.
int within(int at, int low, int high, int length) {
    return std::max(low, std::min(at, high - length));
}

// Where a window of the given frame size goes beside anchor: 0 to the right,
// 1 to the left, 2 below, 3 above; kept inside room along the anchor's side.
constexpr int kGap = 8;
QPoint besideAt(const QRect& room, const QRect& anchor, const QSize& size, int side) {
    const int roomRight = room.x() + room.width(), roomBottom = room.y() + room.height();
    const int x = within(anchor.x(), room.x(), roomRight, size.width());
    const int y = within(anchor.y(), room.y(), roomBottom, size.height());
    switch (side) {
    case 0: return {anchor.x() + anchor.width() + kGap, y};
    case 1: return {anchor.x() - kGap - size.width(), y};
    case 2: return {x, anchor.y() + anchor.height() + kGap};
    default: return {x, anchor.y() - kGap - size.height()};
    }
}

// A window as it opens. Kept as long as the window lives, for the next time
// it is shown.
struct Opening {
    QPointer<QWidget> window;
    bool active = false;          // still opening: put right as it is framed
    std::optional<QPoint> wanted; // where its frame's top-left corner was meant to go
    QPoint asked;                 // what was last given to move()
    bool moved = false;           // whether it was moved while opening
    int corrections = 0;
    QTimer check; // a look after a move, which no paint follows
    QTimer end;
};

class ScreenGuard : public QObject {
public:
    using QObject::QObject;
    ~ScreenGuard() override { qDeleteAll(opening_); }

    void wantAt(QWidget* w, QPoint frameTopLeft) { wanted_[w] = frameTopLeft; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Paint && type != QEvent::Hide)
            return false;
        if (!object->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(object);
        if (type == QEvent::Paint) {
            // The first paint comes once the window is mapped: framed, where
            // a window manager frames it.
            if (active_ > 0)
                if (auto it = opening_.find(w->window()); it != opening_.end() && (*it)->active)
                    fit(**it);
            return false;
        }
        if (!placed(w))
            return false;
        if (type == QEvent::Hide) {
            if (auto it = opening_.find(w); it != opening_.end())
                finish(**it);
            return false;
        }
        Opening& o = opening(w);
        if (!o.active)
            ++active_;
        o.active = true;
        o.corrections = 0;
        o.moved = false;
        o.wanted = wanted_.contains(w) ? std::optional<QPoint>(wanted_.take(w))
                   : w->testAttribute(Qt::WA_Moved) ? std::optional<QPoint>(w->pos())
                                                    : std::nullopt;
        o.end.start(kSettleMs);
        fit(o);
        return false;
    }

private:
    Opening& opening(QWidget* w) {
        auto it = opening_.find(w);
        if (it != opening_.end())
            return **it;
        auto* o = new Opening;
        o->window = w;
        o->check.setSingleShot(true);
        o->end.setSingleShot(true);
        connect(&o->check, &QTimer::timeout, this, [this, o] { fit(*o); });
        connect(&o->end, &QTimer::timeout, this, [this, o] { finish(*o); });
        connect(w, &QObject::destroyed, this, [this, w] {
            if (Opening* gone = opening_.take(w)) {
                if (gone->active)
                    --active_;
                delete gone;
            }
            wanted_.remove(w);
        });
        opening_.insert(w, o);
        return *o;
    }

    void finish(Opening& o) {
        if (o.active)
            --active_;
        o.active = false;
        o.check.stop();
        o.end.stop();
    }

    void fit(Opening& o) {
        QWidget* w = o.window;
        if (!o.active || !w || !w->isVisible() || w->isMaximized() || w->isFullScreen() ||
            w->isMinimized())
            return;
        const QMargins m = frameMargins(w);
        const QRect inside = w->geometry();
        QRect frame = inside.marginsAdded(m);
        const QRect room = roomAround(frame);
        if (room.isEmpty())
            return;
        // Larger than the room: as small as it may be made, down to its minimum.
        const QSize most = largestInside(room, m);
        if (inside.width() > most.width() || inside.height() > most.height()) {
            const QSize smaller = inside.size().boundedTo(most).expandedTo(w->minimumSize());
            if (smaller != inside.size()) {
                w->resize(smaller);
                frame.setSize(smaller.grownBy(m));
            }
        }
        // Where the window manager places a window itself, it is left there
        // unless that is off the screen, which is known once it is framed.
        if (!o.wanted && !framed(w))
            return;
        const QPoint from = o.wanted ? *o.wanted : frame.topLeft();
        const QPoint target(within(from.x(), room.left(), room.right() + 1, frame.width()),
                            within(from.y(), room.top(), room.bottom() + 1, frame.height()));
        const QPoint at = frame.topLeft();
        if (at == target) {
            if (framed(w))
                finish(o);
            return;
        }
        if (o.corrections >= kCorrections)
            return;
        // A window manager that puts a frame off where it was asked puts it
        // off by as much again: the next request makes up for it.
        const QPoint ask = o.moved && framed(w) ? o.asked + (target - at) : target;
        if (framed(w))
            ++o.corrections;
        o.asked = ask;
        o.moved = true;
        o.wanted = target;
        w->move(ask);
        o.check.start(kCheckMs);
    }

    QHash<QWidget*, Opening*> opening_;
    QHash<QWidget*, QPoint> wanted_;
    int active_ = 0; // how many are opening
};

ScreenGuard* guard = nullptr;

constexpr char kInSight[] = "rteKeepInSight";

QRect screenRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

// The part of window's frame, within room, beside the parts it keeps in
// sight, on the side where that part is largest; empty when it keeps
// nothing in sight.
QRect leastUsedPart(const QWidget* window, const QRect& room) {
    QRect kept;
    for (const QWidget* part : window->findChildren<QWidget*>())
        if (part->property(kInSight).toBool() && part->isVisible())
            kept |= screenRect(part);
    if (kept.isEmpty())
        return {};
    const QRect frame = frameRect(window) & room;
    const QRect sides[] = {
        QRect(QPoint(frame.left(), kept.bottom() + 1), frame.bottomRight()),
        QRect(frame.topLeft(), QPoint(frame.right(), kept.top() - 1)),
        QRect(QPoint(kept.right() + 1, frame.top()), frame.bottomRight()),
        QRect(frame.topLeft(), QPoint(kept.left() - 1, frame.bottom())),
    };
    QRect largest;
    for (const QRect& side : sides)
        if (side.isValid() && side.width() * side.height() > largest.width() * largest.height())
            largest = side;
    return largest;
}

} // namespace

void keepWindowsOnScreen() {
    if (guard || !qApp)
        return;
    guard = new ScreenGuard(qApp);
    qApp->installEventFilter(guard);
}

QRect roomAround(const QRect& frame) {
    const QPoint middle = frame.center();
    const QScreen* best = QGuiApplication::screenAt(middle);
    if (!best) {
        // The screen nearest to the middle, by the distance to its edge.
        long nearest = LONG_MAX;
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            const long dx = std::max({g.left() - middle.x(), 0, middle.x() - g.right()});
            const long dy = std::max({g.top() - middle.y(), 0, middle.y() - g.bottom()});
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                best = s;
            }
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* window) {
    QMargins m;
    if (window && frameFound(window, &m))
        return m;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && placed(w) && frameFound(w, &m))
            return m;
    return {};
}

QRect frameRect(const QWidget* window) {
    return window->geometry().marginsAdded(frameMargins(window));
}

QSize largestInside(const QRect& room, const QMargins& margins) {
    return room.marginsRemoved(margins).size();
}

QRect openAt(QWidget* window, QPoint frameTopLeft, QSize size) {
    const QMargins m = frameMargins(window);
    const QRect room = roomAround(QRect(frameTopLeft, size.grownBy(m)));
    size = size.boundedTo(largestInside(room, m)).expandedTo(window->minimumSize());
    window->resize(size);
    window->move(frameTopLeft);
    if (guard)
        guard->wantAt(window, frameTopLeft);
    return {frameTopLeft, size.grownBy(m)};
}

QPoint placeBeside(const QRect& room, const QRect& anchor, const QRect& keepVisible,
                   const QSize& size, const std::vector<QRect>& taken) {
    constexpr int gap = kGap;
    const int w = size.width(), h = size.height();
    const int roomRight = room.x() + room.width(), roomBottom = room.y() + room.height();
    const int anchorRight = anchor.x() + anchor.width();
    const auto free = [&](const QPoint& p) {
        const QRect r(p, size);
        return std::none_of(taken.begin(), taken.end(),
                            [&](const QRect& t) { return t.intersects(r); });
    };
    for (bool mindTaken : {true, false})
        for (int side = 0; side < 4; ++side) {
            const QPoint p = besideAt(room, anchor, size, side);
            if (room.contains(QRect(p, size)) && (!mindTaken || free(p)))
                return p;
        }

    // Over the anchor.
    const QPoint middle = anchor.center();
    const bool toLeft = keepVisible.isEmpty() ? anchor.x() - room.x() > roomRight - anchorRight
                                              : keepVisible.center().x() >= middle.x();
    int x = toLeft ? room.x() : roomRight - w;
    if (!keepVisible.isEmpty()) {
        const int keepRight = keepVisible.x() + keepVisible.width();
        if (toLeft)
            x = std::min(x, keepVisible.x() - gap - w);
        else
            x = std::max(x, keepRight + gap);
    }
    const bool toBottom = middle.y() < room.center().y();
    const int y = within(toBottom ? roomBottom - h : room.y(), room.y(), roomBottom, h);
    return {x, y};
}

QRect placeNear(const QRect& room, const QRect& anchor, const QRect& keepVisible, QSize preferred,
                QSize minimum, const QMargins& margins, const std::vector<QRect>& taken,
                const std::vector<QRect>& leastUsed) {
    constexpr int gap = kGap;
    QSize inside = preferred.boundedTo(largestInside(room, margins)).expandedTo(minimum);
    const QSize full = inside.grownBy(margins), least = minimum.grownBy(margins);
    // Beside the anchor, clear of the other windows if it can be, at its
    // size if it can be, else made smaller towards the anchor down to its
    // minimum: a smaller window beside is better than one on top.
    const int spaces[] = {room.right() - anchor.right() - gap, anchor.left() - room.left() - gap,
                          room.bottom() - anchor.bottom() - gap, anchor.top() - room.top() - gap};
    const auto beside = [&](bool mindTaken) -> std::optional<QRect> {
        for (bool smaller : {false, true})
            for (int side = 0; side < 4; ++side) {
                QSize size = full;
                if (smaller) {
                    const bool across = side < 2;
                    const int space = spaces[side];
                    if (space < (across ? least.width() : least.height()))
                        continue;
                    if (across)
                        size.setWidth(std::min(size.width(), space));
                    else
                        size.setHeight(std::min(size.height(), space));
                }
                const QRect r(besideAt(room, anchor, size, side), size);
                const bool free = std::none_of(taken.begin(), taken.end(),
                                               [&](const QRect& t) { return t.intersects(r); });
                if (room.contains(r) && (!mindTaken || free))
                    return r;
            }
        return std::nullopt;
    };
    if (const std::optional<QRect> r = beside(true))
        return *r;
    // Over the least used part of another window, rather than over all of
    // it or over the anchor.
    for (const QRect& part : leastUsed) {
        const QRect space = part & room;
        if (space.width() >= least.width() && space.height() >= least.height() &&
            !space.intersects(keepVisible))
            return {space.topLeft(), full.boundedTo(space.size())};
    }
    if (const std::optional<QRect> r = beside(false))
        return *r;

    // Over the anchor, only as wide as the room beside keepVisible, so that
    // it leaves that clear where it can.
    QPoint at = placeBeside(room, anchor, keepVisible, full, taken);
    if (!keepVisible.isEmpty()) {
        const int space = at.x() >= keepVisible.center().x()
                              ? room.right() - keepVisible.right() - gap
                              : keepVisible.left() - room.left() - gap;
        const int width = std::max(minimum.width(), space - margins.left() - margins.right());
        if (width < inside.width()) {
            inside.setWidth(width);
            at = placeBeside(room, anchor, keepVisible, inside.grownBy(margins), taken);
        }
    }
    return {at, inside.grownBy(margins)};
}

void keepInSight(QWidget* part) { part->setProperty(kInSight, true); }

void openBeside(QWidget* window, const QWidget* anchor,
                const std::vector<const QWidget*>& keepVisible, QSize preferred) {
    QRect keep;
    for (const QWidget* w : keepVisible)
        if (w && w->isVisible())
            keep |= screenRect(w);
    // Before it is shown the window has no frame of its own yet: the
    // anchor's tells how large the window manager makes one.
    const QRect frame = frameRect(anchor);
    const QMargins margins = frameMargins(window);
    const QRect room = roomAround(frame);
    std::vector<QRect> taken, leastUsed;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w != anchor && w->isVisible() && placed(w)) {
            taken.push_back(frameRect(w));
            if (const QRect part = leastUsedPart(w, room); !part.isEmpty())
                leastUsed.push_back(part);
        }
    const QRect at = placeNear(room, frame, keep, preferred,
                               window->minimumSizeHint().expandedTo(window->minimumSize()), margins,
                               taken, leastUsed);
    openAt(window, at.topLeft(), at.marginsRemoved(margins).size());
}

void reserveRoomBeside(int width) { reservedWidth = std::max(width, 0); }

QSize firstSize(const QRect& room, const QMargins& margins, QSize wanted, QSize minimum) {
    QSize size = wanted.boundedTo(largestInside(room, margins)).expandedTo(minimum);
    // Narrower, where that leaves the other window room beside it.
    const int besideIt = room.width() - kGap - reservedWidth - margins.left() - margins.right();
    if (reservedWidth > 0 && size.width() > besideIt)
        size.setWidth(std::max(minimum.width(), besideIt));
    return size;
}

QPoint firstPlace(const QRect& room, const QSize& frame) {
    constexpr int gap = kGap;
    // Where both do not fit, at the left edge: the other window then covers
    // as little of it as it can.
    const int both = frame.width() + (reservedWidth > 0 ? gap + reservedWidth : 0);
    const int x = room.x() + std::max(0, room.width() - both) / 2;
    const int y = room.y() + (room.height() - frame.height()) / 2;
    return {std::max(room.x(), x), std::max(room.y(), y)};
}

} // namespace rte
