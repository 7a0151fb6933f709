#pragma once

// How a servo board reads the bytes it is sent: five-byte servo frames ("#",
// a channel digit, three angle digits, no terminator) and played step texts
// (groups of "#", channel digits, "P", angle digits, a further "P" starting
// the angle again; the text ending with a carriage return). A group ends at
// the first byte that cannot continue it, the carriage return included.
// This is the one reading of the wire: the simulated board moves its servos
// by it, and the panel judges every text by it before sending, so that what
// the panel checks is what the board does. Plain C++ with no allocation
// beyond the caller's vector, so that it can be fed any bytes at all.

#include <cstddef>
#include <vector>

namespace wire {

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

    bool isMove() const { return kind == Frame || kind == Group; }
};

// A board's reading of its line. A plain value: a copy stands where the
// original stands, so bytes can be judged as the board would read them next
// without disturbing it.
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

// A move the board makes: one of its channels (0 to 5) sent to an angle
// (0 to 999999999; a servo turns no further than its end).
struct Move {
    int channel;
    int angle;
};

// The moves the board makes on the bytes, in order, its reader standing as
// board does before them; board is left as it stands after them.
std::vector<Move> ReadMoves(const char* bytes, std::size_t size, Reader& board);
// The same for a board that has read nothing before.
std::vector<Move> ReadMoves(const char* bytes, std::size_t size);

} // namespace wire
