#pragma once

// The far side of a test's serial port on Windows, under Wine: two COM
// ports that Wine maps to two pseudo-terminals joined back to back by
// tests/wine/ptypair, one for the panel (slavePath(), COMn) and one that
// the test reads and writes. Every byte the panel sends goes through the
// real Windows serial code path and arrives here unchanged, and the other
// way round. Closing the far side
// ends ptypair, which hangs up the panel's port as an unplugged board
// would.
//
// The Wine run (scripts/windows) names the folder of the links in
// KESTRAP_WINE_PORTS and has Wine show link comN in it as COMn; a test
// process claims a pair of numbers there for each far side it opens.

#include <string>

class FarEnd {
public:
    FarEnd() = default;
    ~FarEnd();
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    // Makes the pair and opens the far side. Returns false and sets
    // errorText() when it cannot (outside a Wine run, say).
    bool open();
    void close(); // the panel's port sees a hang-up
    // The same, but the pair's numbers stay this one's until close: the
    // port is gone, and no other test's port takes its name meanwhile.
    // False when the pair's links are still there.
    bool hangUp();

    bool isOpen() const { return handle_ != nullptr; }
    const std::string& slavePath() const { return panelPort_; } // COMn
    const std::string& errorText() const { return error_; }

    bool write(const std::string& bytes);
    // What arrives within timeoutMs (after the first byte, until the line is
    // quiet for quietMs).
    std::string read(int timeoutMs, int quietMs = 20);
    // Until exactly count bytes arrived or timeoutMs passed.
    std::string readExactly(std::size_t count, int timeoutMs);

private:
    // Reads what comes within waitMs, at most max bytes.
    std::string readSome(std::size_t max, int waitMs);

    void* handle_ = nullptr; // the far COM port
    int number_ = 0;         // the panel's COM number; the far side has the next
    std::string panelPort_;
    std::string error_;
};
