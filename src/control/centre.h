#pragma once

// Centring all six servos at once: one press sends every channel's frame at
// 90, channels 0 to 5 back to back (30 bytes), then sets the six knobs to 90.
// Each channel's last angle sent becomes 90; the repeat timers are left
// alone. Under the speed limit the servos glide there first (move.h). A
// channel whose travel limits exclude 90 makes the press send nothing, with
// a message. Pressed while more than one centring's bytes still wait on the
// line, the centring starts once the line has room, once however often the
// button was pressed meanwhile; it is dropped if the link goes down first.
int AllMCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
