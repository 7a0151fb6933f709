#pragma once

// Connecting to and disconnecting from the board, and draining what it sends.

#include "line.h"

// The Link button: connects while the link is down (PANEL_LINKLED 0) and
// disconnects while it is up. A port that cannot be opened leaves the
// link-down look and tells the operator why, once.
int LinkCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Called when the link is lost while it is up (the adapter pulled, the far
// side gone), before the panel takes its link-down look and says why: what
// must end with the link (an automatic run) ends there. Null for nothing.
void SetLinkLostHandler(void (*handler)());

// Called whenever the link goes down, taken down by the operator or lost
// (after the lost handler), before the port is closed: what sends on its own
// (a paced move) stops there. Null for nothing.
void SetLinkDownHandler(void (*handler)());
