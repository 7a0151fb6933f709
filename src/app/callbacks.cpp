#include "callbacks.h"

#include "control/centre.h"
#include "control/knobs.h"
#include "control/move.h"
#include "link/link.h"
#include "playback/run.h"
#include "shell.h"
#include "steps/generate.h"
#include "steps/return.h"
#include "steps/store.h"

const CallbackEntry kCallbackTable[] = {
    {"LinkCBK", LinkCBK},     {"QUITCBK", QUITCBK},     {"Tune0CBK", Tune0CBK},
    {"Tune1CBK", Tune1CBK},   {"Tune2CBK", Tune2CBK},   {"Tune3CBK", Tune3CBK},
    {"Tune4CBK", Tune4CBK},   {"Tune5CBK", Tune5CBK},   {"Timer0CBK", Timer0CBK},
    {"Timer1CBK", Timer1CBK}, {"Timer2CBK", Timer2CBK}, {"Timer3CBK", Timer3CBK},
    {"Timer4CBK", Timer4CBK}, {"Timer5CBK", Timer5CBK}, {"AllMCBK", AllMCBK},
    {"CreatCBK", CreatCBK},   {"RutrenCBK", RutrenCBK}, {"SaveCBK", SaveCBK},
    {"StepCBK", StepCBK},     {"GOCBK", GOCBK},         {"TIMERMCBK", TIMERMCBK},
    {"MOVETIMERCBK", MOVETIMERCBK},
};
const int kCallbackCount = sizeof kCallbackTable / sizeof kCallbackTable[0];

void RegisterPanelCallbacks() {
    RegisterCallbacks(kCallbackTable, kCallbackCount);
    SetLinkLostHandler(StopRun);
    SetLinkDownHandler(StopMove);
}
