#pragma once

// Where the program's windows open: every top-level window (panels, the
// program's own windows, dialogs and message boxes) keeps its whole frame,
// title bar included, inside the free area of a screen. The window manager
// adds the frame only once a window is shown, so a window is placed first by
// the frame another window has, and put right as soon as its own is known.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace rte {

// From now on every top-level window the program shows is brought inside
// the free area of the screen nearest to it as it opens: moved in, and made
// smaller (down to its minimum size) where it is larger than that area.
// What the operator does with it afterwards is theirs. Called once, when the
// toolkit starts.
void keepWindowsOnScreen();
// Whether window is still being brought onto the screen as it opens: shown,
// and not yet both framed and where it is meant to go. Every look at it is
// taken when the window system tells of it, however late that is.
bool windowOpening(const QWidget* window);

// The free area (without docks and panels) of the screen that holds the
// middle of frame, or of the nearest one.
QRect roomAround(const QRect& frame);

// The frame the window manager puts round window: its own once it has one,
// else that of another framed window of the program, else none.
QMargins frameMargins(const QWidget* window);

// Where window's frame is on the screen: its inside and frameMargins.
QRect frameRect(const QWidget* window);

// Opens window (not yet shown) with its frame's top-left corner at frameTopLeft
// and its inside at size; size is made to fit the room first. Returns the
// frame it is given.
QRect openAt(QWidget* window, QPoint frameTopLeft, QSize size);

// The largest inside size of a window with the given frame margins that fits
// in room.
QSize largestInside(const QRect& room, const QMargins& margins);

// Where a window with a frame of the given size opens next to another
// window's frame (anchor), within room: beside it where there is room, to
// the right, left, below or above, in that order, and where it covers none
// of the frames of taken; otherwise over the anchor, at the room's edge on
// the side away from keepVisible (a part of the anchor, empty for none;
// without one, on the side with more room), at the room's top or bottom,
// whichever is farther from the anchor's middle, so that it covers as little
// as it can. keepVisible is never covered, even if the window must then
// reach past the room's edge (which keepWindowsOnScreen then corrects).
// Returns the frame's top-left corner.
QPoint placeBeside(const QRect& room, const QRect& anchor, const QRect& keepVisible,
                   const QSize& size, const std::vector<QRect>& taken = {});

// Where a window opens next to anchor, and how large, in room: beside it as
// placeBeside says, its inside at most preferred and at least minimum.
// Where it cannot open beside it clear of taken, it goes into the first of
// leastUsed (parts of the other windows that may be covered) that holds its
// minimum, as large as that part allows; failing that, over the other
// windows beside the anchor, or over the anchor only as wide as the room
// beside keepVisible, so that it leaves that clear where it can. Returns the
// frame.
QRect placeNear(const QRect& room, const QRect& anchor, const QRect& keepVisible, QSize preferred,
                QSize minimum, const QMargins& margins, const std::vector<QRect>& taken = {},
                const std::vector<QRect>& leastUsed = {});

// Marks part, a widget of a window, as what another window of the program
// leaves in sight when it must open over that window (the board's servos,
// say): the rest of that window is its least used part.
void keepInSight(QWidget* part);

// Opens window (not yet shown) by placeNear next to anchor's frame, clear
// of the program's other windows where there is room, and otherwise over
// the least used part of one of them (the part beside what keepInSight
// marks, on its larger side), leaving the given widgets of anchor clear;
// preferred is the inside size it would like.
void openBeside(QWidget* window, const QWidget* anchor, const std::vector<const QWidget*>& keepVisible,
                QSize preferred);

// A panel that opens with no place of its own (none kept from an earlier
// run) opens in the middle of the room, moved aside so that a window of this
// width still fits beside it where the room is wide enough for both, and at
// its left edge where it is not.
void reserveRoomBeside(int width);
// The inside size DisplayPanel gives a panel with no size of its own: what
// it wants, as far as room has space, and no wider than leaves the reserved
// window room beside it where it can; never below its minimum.
QSize firstSize(const QRect& room, const QMargins& margins, QSize wanted, QSize minimum);
// Where DisplayPanel opens a panel with no place of its own, of the given
// frame size, in room.
QPoint firstPlace(const QRect& room, const QSize& frame);

} // namespace rte
