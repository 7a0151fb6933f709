#pragma once

// A pseudo-terminal pair: the slave side is a real serial device that any
// program can open by its path, the master side is held by whoever plays the
// device (the simulated board, a test). POSIX only.

#include <string>

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    // The pair goes to the new owner; the one moved from holds none.
    PseudoTerminal(PseudoTerminal&& other) noexcept;
    PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;

    // Creates the pair in raw mode (no echo, no line-end translation).
    // Returns false and sets errorText() when the system refuses.
    bool open();
    void close(); // closes the master side: the device's user sees a hang-up

    bool isOpen() const { return master_ >= 0; }
    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    const std::string& errorText() const { return error_; }

    // Writes all bytes to the master side; false when the system refuses.
    bool write(const std::string& bytes);
    // Reads what arrives within timeoutMs (after the first byte, it goes on
    // until the line is quiet for quietMs). Never blocks longer than timeoutMs.
    std::string read(int timeoutMs, int quietMs = 20);
    // Reads until exactly count bytes arrived or timeoutMs passed.
    std::string readExactly(std::size_t count, int timeoutMs);

private:
    int master_ = -1;
    std::string slavePath_;
    std::string error_;
};
