#include "generate.h"

char DictBuffer[DICT_BUFFER_SIZE] = {};

// Not built yet: step programming comes with its own piece of work.
int CreatCBK(int, int, int, void*, int, int) { return 0; }
