/*
 * Bytes written to the simulated port pass through one wire reader, and each move it yields sets a
 * target on the servo of its channel. The angles text reads those same servos.
 */
#include "simulated.h"

#include "board/servo.h"
#include "rte/rs232.h"
#include "wire/reader.h"

#include <string>
#include <vector>

namespace {

board::Servo servos[wire::CHANNEL_COUNT];
wire::Reader reader;

void receive(const char* bytes, int count) {
    std::vector<wire::Event> events;
    reader.feed(bytes, static_cast<std::size_t>(count), events);
    // Other events, and moves to a channel outside 0 to CHANNEL_COUNT - 1, leave the servos alone.
    for (const wire::Event& e : events)
        if (e.isMove() && e.channel >= 0 && e.channel < wire::CHANNEL_COUNT)
            servos[e.channel].setTarget(e.angle);
}

} // namespace

int StartSimulatedBoardModel() {
    return ProvideInProcessComPort("simulated-board", TR("player", "模拟舵机板"), receive);
}

Text SimulatedServoAngles() {
    std::string angles;
    for (int c = 0; c < wire::CHANNEL_COUNT; ++c) {
        if (c > 0)
            angles += ' ';
        angles += std::to_string(c) + ":" + std::to_string(servos[c].target());
    }
    return TR("player", "舵机 %1").arg(angles);
}
