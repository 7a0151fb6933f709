#include "knobs.h"

int PreAngle = 0;

// Not built yet: manual control comes with its own piece of work.
int Tune0CBK(int, int, int, void*, int, int) { return 0; }
int Tune1CBK(int, int, int, void*, int, int) { return 0; }
int Tune2CBK(int, int, int, void*, int, int) { return 0; }
int Tune3CBK(int, int, int, void*, int, int) { return 0; }
int Tune4CBK(int, int, int, void*, int, int) { return 0; }
int Tune5CBK(int, int, int, void*, int, int) { return 0; }
int Timer0CBK(int, int, int, void*, int, int) { return 0; }
int Timer1CBK(int, int, int, void*, int, int) { return 0; }
int Timer2CBK(int, int, int, void*, int, int) { return 0; }
int Timer3CBK(int, int, int, void*, int, int) { return 0; }
int Timer4CBK(int, int, int, void*, int, int) { return 0; }
int Timer5CBK(int, int, int, void*, int, int) { return 0; }
