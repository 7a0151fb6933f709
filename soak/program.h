#pragma once

// What a recorded step program puts on the wire when it runs, worked out
// from the step files alone, so that the soak can account for every byte
// the board receives. Plain C++.

#include <string>
#include <vector>

namespace soak {

// The bytes one executed step sends: nothing for an empty step or a return
// (a text whose second byte is 'R'), otherwise its text and a carriage
// return. Texts are taken as stored: the soak records no line ends and
// nothing longer than the player reads.
std::string WireBytes(const std::string& text);

// One loop of a program that starts at item 0 and comes back to it: the
// items executed in order and what the line carries for them.
struct Cycle {
    std::vector<int> items;
    std::string bytes;
    std::vector<std::size_t> bytesAfter; // bytesAfter[k]: bytes sent by the first k ticks
};

// steps[i] is the text of item i (empty when it has no file). Returns an
// empty cycle when the run never comes back to item 0 or sends nothing.
Cycle CycleOf(const std::vector<std::string>& steps);

// The bytes that ticks executed steps have sent, the cycle repeated.
long long ExpectedBytes(const Cycle& cycle, long long ticks);

} // namespace soak
