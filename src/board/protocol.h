#pragma once

// How the servo board reads what the panel sends: five-byte servo frames
// ("#", a channel digit, three angle digits, no terminator) and played step
// texts (groups of "#", channel digits, "P", angle digits, the text ending
// with a carriage return). Plain C++ with no allocation beyond the caller's
// vector, so that it can be fed any bytes at all.

#include <cstddef>
#include <vector>

namespace board {

enum { CHANNEL_COUNT = 6 };

struct Event {
    enum Kind {
        Frame,   // a five-byte frame: channel and angle
        Group,   // a "#", channel, "P", angle group of a played text
        TextEnd, // the carriage return that ends a played text
        Unknown, // bytes that are neither, skipped; count says how many
    };
    Kind kind;
    int channel = 0;
    int angle = 0;
    int count = 0;
};

class Reader {
public:
    // Reads the bytes, which may come in chunks of any size, and appends
    // what they complete to events. Adjacent unknown bytes make one event.
    // A frame or group that has not ended yet waits for the next bytes.
    void feed(const char* data, std::size_t size, std::vector<Event>& events);

    // Totals since the reader was made.
    long frames() const { return frames_; }
    long groups() const { return groups_; }
    long texts() const { return texts_; }
    long unknownBytes() const { return unknown_; }

private:
    enum class State { Idle, Channel, Angle };
    void step(char c, std::vector<Event>& events);
    void skip(int count, std::vector<Event>& events);
    void abandon(std::vector<Event>& events);
    void finish(Event::Kind kind, std::vector<Event>& events);

    State state_ = State::Idle;
    int pending_ = 0; // bytes since the "#"
    char digits_[4] = {};
    int digitCount_ = 0;
    int channel_ = 0;
    int angle_ = 0;
    int angleDigits_ = 0;
    long frames_ = 0, groups_ = 0, texts_ = 0, unknown_ = 0;
};

} // namespace board
