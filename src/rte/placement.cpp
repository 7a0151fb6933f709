// Windows kept on the screen by their frames, and where they open.

#include "placement.h"

#include "display.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <optional>

namespace rte {
namespace {

// How often a window is moved again where the window manager did not put
// it where it was asked: a manager that insists on a place of its own is
// not fought.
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

// Where a shown window's inside is: as the window system has it where it
// tells. The toolkit reports a window where it was last asked to go until
// the window manager has moved it there, which a busy manager does late.
QRect insideOf(const QWidget* w) {
    int x = 0, y = 0;
    if (w->windowHandle() && windowPlace(w->windowHandle()->winId(), &x, &y))
        return {QPoint(x, y), w->size()};
    return w->geometry();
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
    bool exposed = false;         // mapped: the window manager has framed and placed it
    std::optional<QPoint> wanted; // where its frame's top-left corner was meant to go
    int corrections = 0;
};

// A window stays opening until it is framed and its frame is where it was
// meant to go, however late the window manager gets to it: a busy manager
// may frame a window seconds after it was shown, and answers a move when it
// gets to it. The window is looked at whenever the window system says
// something of it (mapped, moved, resized), never after a guess of how long
// the manager takes.
class ScreenGuard : public QObject {
public:
    using QObject::QObject;
    ~ScreenGuard() override { qDeleteAll(opening_); }

    void wantAt(QWidget* w, QPoint frameTopLeft) { wanted_[w] = frameTopLeft; }

    bool opening(const QWidget* w) const {
        const auto it = opening_.constFind(const_cast<QWidget*>(w));
        return it != opening_.constEnd() && (*it)->active;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) {
            if (active_ > 0 && object->isWindowType())
                toldOf(static_cast<QWindow*>(object), type);
            return false;
        }
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        if (!object->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(object);
        if (!placed(w))
            return false;
        if (type == QEvent::Hide) {
            if (auto it = opening_.find(w); it != opening_.end())
                finish(**it);
            return false;
        }
        Opening& o = openingOf(w);
        if (!o.active)
            ++active_;
        o.active = true;
        o.exposed = false;
        o.corrections = 0;
        o.wanted = wanted_.contains(w)              ? std::optional<QPoint>(wanted_.take(w))
                   : w->testAttribute(Qt::WA_Moved) ? std::optional<QPoint>(w->pos())
                                                    : std::nullopt;
        fit(o);
        return false;
    }

private:
    Opening& openingOf(QWidget* w) {
        auto it = opening_.find(w);
        if (it != opening_.end())
            return **it;
        auto* o = new Opening;
        o->window = w;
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

    // The window system says an opening window was mapped, moved or
    // resized: it is looked at again once the toolkit has taken that in.
    void toldOf(QWindow* window, QEvent::Type type) {
        for (Opening* o : std::as_const(opening_)) {
            if (!o->active || !o->window || o->window->windowHandle() != window)
                continue;
            if (type == QEvent::Expose) {
                // Only the first exposure tells something: later ones are
                // the window uncovered again.
                if (o->exposed || !window->isExposed())
                    return;
                o->exposed = true;
            }
            QMetaObject::invokeMethod(
                this,
                [this, w = o->window] {
                    if (w)
                        if (auto it = opening_.find(w); it != opening_.end())
                            fit(**it);
                },
                Qt::QueuedConnection);
            return;
        }
    }

    void finish(Opening& o) {
        if (o.active)
            --active_;
        o.active = false;
    }

    void fit(Opening& o) {
        QWidget* w = o.window;
        if (!o.active || !w || !w->isVisible())
            return;
        // A window the manager has made a whole screen (or none) stays so.
        if (w->isMaximized() || w->isFullScreen() || w->isMinimized()) {
            finish(o);
            return;
        }
        const bool hasFrame = framed(w);
        const QMargins m = frameMargins(w);
        // Until it is mapped, a window is where the toolkit was last asked to
        // put its frame: the window system knows no frame of it yet.
        QRect inside =
            o.exposed ? insideOf(w) : QRect(w->pos() + QPoint(m.left(), m.top()), w->size());
        const QRect room = roomAround(inside.marginsAdded(m));
        if (room.isEmpty())
            return;
        // Larger than the room: as small as it may be made, down to its minimum.
        const QSize most = largestInside(room, m);
        if (inside.width() > most.width() || inside.height() > most.height())
            inside.setSize(inside.size().boundedTo(most).expandedTo(w->minimumSize()));
        const QRect frame = inside.marginsAdded(m);
        // Where the window manager places a window itself, it is left there
        // unless that is off the screen, which is known once it is framed.
        QPoint target = frame.topLeft();
        if (o.wanted || hasFrame) {
            const QPoint from = o.wanted ? *o.wanted : frame.topLeft();
            target = QPoint(within(from.x(), room.left(), room.right() + 1, frame.width()),
                            within(from.y(), room.top(), room.bottom() + 1, frame.height()));
        }
        if (target == frame.topLeft() && inside.size() == w->size()) {
            // Mapped: framed now, or the manager frames none of its kind.
            if (o.exposed)
                finish(o);
            return;
        }
        o.wanted = target;
        if (!o.exposed) {
            // Asked as the toolkit places a window it maps: by its frame's
            // corner, which the window manager then frames it by. Asking by
            // the inside with a frame borrowed from another window lands it
            // off by that frame.
            if (inside.size() != w->size())
                w->resize(inside.size());
            if (w->pos() != target)
                w->move(target);
            return;
        }
        // Asked by the inside's place, from the frame the manager announces,
        // whatever the toolkit has learnt of the frame. Until the manager
        // answers, the toolkit has the window where it was asked to go and
        // the same request again changes nothing.
        QWindow* window = w->windowHandle();
        const QRect asked(target + QPoint(m.left(), m.top()), inside.size());
        if (!window || window->geometry() == asked)
            return;
        if (o.exposed && hasFrame && ++o.corrections > kCorrections) {
            finish(o);
            return;
        }
        window->setGeometry(asked);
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

bool windowOpening(const QWidget* window) { return guard && guard->opening(window); }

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
