#include "run.h"

// Not built yet: playback comes with its own piece of work.
int GOCBK(int, int, int, void*, int, int) { return 0; }
int TIMERMCBK(int, int, int, void*, int, int) { return 0; }
int StepCBK(int, int, int, void*, int, int) { return 0; }
void StopRun() {}
