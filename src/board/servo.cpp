/*
 * Turns an angle toward a clamped target by elapsed time.
 */
#include "servo.h"

namespace board {

void Servo::setTarget(int angle) {
    target_ = angle < MIN_ANGLE ? MIN_ANGLE : angle > MAX_ANGLE ? MAX_ANGLE : angle;
}

void Servo::advance(double seconds) {
    if (seconds <= 0)
        return;
    // At 400 degrees a second, 0.01 s allows 4; a smaller remainder lands exactly, ending
    // moving().
    const double step = kDegreesPerSecond * seconds;
    const double left = target_ - angle_;
    if (left > step)
        angle_ += step;
    else if (left < -step)
        angle_ -= step;
    else
        angle_ = target_;
}

void Servo::reset() {
    angle_ = CENTRE_ANGLE;
    target_ = CENTRE_ANGLE;
}

} // namespace board
