#pragma once

// The servo command frame: '#', the channel digit and three angle digits,
// five bytes with no terminator, built in SendBuffer and written from there
// in one write (control/commanded.h).

extern int SendBuffer[10]; // elements 0 to 4 hold the frame being written

// The digit characters of a number, by plain arithmetic on any int: for 0 to
// 999 they are the decimal digits, other values give other characters
// (1000 gives ":00", -5 gives "00+"). Truncating division, remainder with the
// sign of the dividend.
constexpr int HundredsDigit(int n) { return 48 + n / 100; }
constexpr int TensDigit(int n) { return 48 + (n / 10) % 10; }
constexpr int UnitsDigit(int n) { return 48 + n % 10; }

// Fills SendBuffer[0..4] with the frame for the channel (0 to 5) and angle.
void BuildFrame(int channel, int angle);
