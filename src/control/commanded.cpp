#include "commanded.h"

#include "link/frame.h"
#include "motion/settings.h"
#include "panel/state.h"
#include "rte/rs232.h"

#include <algorithm>

namespace {

// The board's reading of everything the port has taken, and its outcome.
wire::Reader board;
bool known[CHANNEL_COUNT] = {};
int commanded[CHANNEL_COUNT] = {};
ServoDisplay display;

void command(int channel, int angle) {
    known[channel] = true;
    commanded[channel] = angle;
    if (display.sent)
        display.sent(channel, angle);
}

// Bytes out in one write; those the port has taken are read as the board
// reads them. Bytes sent now are on their way before that reading and
// whatever the display does with it.
void send(const char* bytes, int count, bool now) {
    const int taken = now ? ComWrtNow(ComPort, bytes, count) : ComWrt(ComPort, bytes, count);
    if (taken <= 0)
        return;
    static std::vector<wire::Event> events; // kept, so that a write costs no allocation
    events.clear();
    board.feed(bytes, static_cast<std::size_t>(taken), events);
    for (const wire::Event& e : events)
        if (e.isMove())
            command(e.channel, e.angle);
}

} // namespace

void SendFrame() {
    char frame[5];
    for (int i = 0; i < 5; ++i)
        frame[i] = static_cast<char>(SendBuffer[i] & 0xFF);
    send(frame, 5, false);
}

void SendBytes(const char* bytes, int count) { send(bytes, count, true); }

std::vector<wire::Move> MovesIfSent(const char* bytes, int count) {
    wire::Reader next = board;
    return wire::ReadMoves(bytes, count > 0 ? static_cast<std::size_t>(count) : 0, next);
}

bool CommandKnown(int channel) { return channel >= 0 && channel < CHANNEL_COUNT && known[channel]; }

int ServoAngle(int channel) {
    return std::clamp(CommandedAngle(channel), int(ANGLE_MIN), int(ANGLE_MAX));
}

int CommandedAngle(int channel) {
    if (channel < 0 || channel >= CHANNEL_COUNT)
        return 0;
    if (known[channel])
        return commanded[channel];
    return display.standing ? display.standing(channel) : int(SERVO_START_ANGLE);
}

void AssumeKnobCommanded(int channel) {
    if (channel >= 0 && channel < CHANNEL_COUNT && !known[channel])
        command(channel, CommandedAngle(channel));
}

void ForgetCommandedAngles() {
    board = wire::Reader();
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        known[c] = false;
        commanded[c] = 0;
    }
    if (display.forgotten)
        display.forgotten();
}

void SetServoDisplay(const ServoDisplay& shown) { display = shown; }

void ShowServoReached(int channel, int angle) {
    if (channel >= 0 && channel < CHANNEL_COUNT && display.reached)
        display.reached(channel, angle);
}
