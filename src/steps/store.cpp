#include "store.h"

// Not built yet: step programming comes with its own piece of work.
int SaveCBK(int, int, int, void*, int, int) { return 0; }
