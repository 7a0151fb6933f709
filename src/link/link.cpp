#include "link.h"

// Not built yet: the link comes with its own piece of work.
int LinkCBK(int, int, int, void*, int, int) { return 0; }

void comcallback(int, int, void*) {}
