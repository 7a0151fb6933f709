#include "return.h"

// Not built yet: step programming comes with its own piece of work.
int RutrenCBK(int, int, int, void*, int, int) { return 0; }
