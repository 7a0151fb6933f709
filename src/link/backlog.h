#pragma once

// How much may wait to go out on the link before a sender holds back, in
// bytes (GetOutQLen). Together they keep what waits short, so that the
// board does what the panel shows without a growing delay, and far below
// the port's output queue, so that no frame or step is ever cut.
enum {
    // A held knob sends while at most three frames wait; at its next tick
    // it sends the angle it has then, skipping the angles in between.
    FRAME_BACKLOG = 15,
    // Centring sends while at most one centring waits; pressed while more
    // waits, it goes once the line has room, however often it was pressed.
    CENTRE_BACKLOG = 30,
    // A single step, and a knob's last frame when it is let go, go while at
    // most this much waits; more means the line has stalled.
    PRESS_BACKLOG = 256,
};
