#pragma once

// A hobby servo as the simulated board drives it: it turns toward its
// target at a fixed speed and stops there. Plain C++.

namespace board {

enum { MIN_ANGLE = 0, MAX_ANGLE = 180, CENTRE_ANGLE = 90 };

// A typical hobby servo turns 60 degrees in 0.15 s.
constexpr double kDegreesPerSecond = 60.0 / 0.15;

class Servo {
public:
    double angle() const { return angle_; }
    int target() const { return target_; }
    bool moving() const { return angle_ != target_; }

    // Angles beyond the servo's travel go to its end.
    void setTarget(int angle);
    // Turns for the given time toward the target, never past it.
    void advance(double seconds);
    // Back to the centre at once, as after power-up.
    void reset();

private:
    double angle_ = CENTRE_ANGLE;
    int target_ = CENTRE_ANGLE;
};

// The bytes per second a line carries at a baud rate with 8 data bits, no
// parity and 1 stop bit: ten bit times per byte.
constexpr long LineBytesPerSecond(long baudRate) { return baudRate / 10; }

} // namespace board
