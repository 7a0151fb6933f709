#include "reader.h"

namespace wire {
namespace {

// No servo turns that far: a longer angle, or a group longer than any the
// panel sends, is noise. The limits also keep every count small.
constexpr int kMaxAngleDigits = 9;
constexpr int kMaxGroupBytes = 32;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void Reader::feed(const char* data, std::size_t size, std::vector<Event>& events) {
    for (std::size_t i = 0; i < size; ++i)
        step(data[i], events);
}

void Reader::skip(int count, std::vector<Event>& events) {
    unknown_ += count;
    if (!events.empty() && events.back().kind == Event::Unknown) {
        events.back().count += count;
        return;
    }
    Event e{Event::Unknown};
    e.count = count;
    events.push_back(e);
}

// The frame or group broken off so far is skipped.
void Reader::abandon(std::vector<Event>& events) {
    skip(pending_, events);
    state_ = State::Idle;
    pending_ = 0;
}

// A complete frame or group: a move when the channel exists, skipped bytes
// when it does not.
void Reader::finish(Event::Kind kind, std::vector<Event>& events) {
    if (channel_ >= 0 && channel_ < CHANNEL_COUNT) {
        Event e{kind};
        e.channel = channel_;
        e.angle = angle_;
        events.push_back(e);
        ++(kind == Event::Frame ? frames_ : groups_);
    } else {
        skip(pending_, events);
    }
    state_ = State::Idle;
    pending_ = 0;
}

void Reader::step(char c, std::vector<Event>& events) {
    switch (state_) {
    case State::Idle:
        if (c == '#') {
            state_ = State::Channel;
            pending_ = 1;
            digitCount_ = 0;
        } else if (c == '\r') {
            ++texts_;
            events.push_back(Event{Event::TextEnd});
        } else if (c != ' ') { // spaces part the groups of a played text
            skip(1, events);
        }
        return;

    case State::Channel:
        if (isDigit(c)) {
            digits_[digitCount_++] = c;
            ++pending_;
            if (digitCount_ == 4) { // "#", channel digit, three angle digits
                channel_ = digits_[0] - '0';
                angle_ = (digits_[1] - '0') * 100 + (digits_[2] - '0') * 10 + (digits_[3] - '0');
                finish(Event::Frame, events);
            }
            return;
        }
        if (c == 'P' && digitCount_ > 0) {
            channel_ = 0;
            for (int i = 0; i < digitCount_; ++i)
                channel_ = channel_ * 10 + (digits_[i] - '0');
            angle_ = 0;
            angleDigits_ = 0;
            ++pending_;
            state_ = State::Angle;
            return;
        }
        // Broken off: what came since the "#" is skipped, and this byte is
        // read afresh (it may start the next frame).
        abandon(events);
        step(c, events);
        return;

    case State::Angle:
        if (isDigit(c) || c == 'P') {
            ++pending_;
            if (c == 'P') { // a second "P" starts the angle again
                angle_ = 0;
                angleDigits_ = 0;
            } else if (angleDigits_ < kMaxAngleDigits) {
                angle_ = angle_ * 10 + (c - '0');
                ++angleDigits_;
            } else {
                abandon(events);
                return;
            }
            if (pending_ > kMaxGroupBytes)
                abandon(events);
            return;
        }
        if (angleDigits_ > 0)
            finish(Event::Group, events);
        else
            abandon(events);
        step(c, events);
        return;
    }
}

std::vector<Move> ReadMoves(const char* bytes, std::size_t size, Reader& board) {
    std::vector<Event> events;
    board.feed(bytes, size, events);
    std::vector<Move> moves;
    for (const Event& e : events)
        if (e.isMove())
            moves.push_back({e.channel, e.angle});
    return moves;
}

std::vector<Move> ReadMoves(const char* bytes, std::size_t size) {
    Reader fresh;
    return ReadMoves(bytes, size, fresh);
}

} // namespace wire
