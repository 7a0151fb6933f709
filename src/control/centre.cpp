#include "centre.h"

// Not built yet: centring comes with manual control.
int AllMCBK(int, int, int, void*, int, int) { return 0; }
