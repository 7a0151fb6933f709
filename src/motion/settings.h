#pragma once

// The motion settings of a program: a speed limit for played and centred
// moves, and each channel's travel limits. They are kept in the program
// folder's kestrap.ini, beside CODE:
//
//   [motion]
//   speed=60            degrees per second; 0 or absent: no limit
//   [limits]
//   channel0=20,160     lowest and highest angle; absent: 0 and 180
//
// This file holds the settings in force and the pure reading and writing of
// that text; the panel reads and writes the file itself.

#include "panel/state.h"
#include "rte/text.h"

#include <string>
#include <vector>

enum { ANGLE_MIN = 0, ANGLE_MAX = 180, SPEED_MAX = 1000 };

struct MotionSettings {
    int speed = 0; // degrees per second; 0: moves are not paced
    int lowest[CHANNEL_COUNT] = {ANGLE_MIN, ANGLE_MIN, ANGLE_MIN, ANGLE_MIN, ANGLE_MIN, ANGLE_MIN};
    int highest[CHANNEL_COUNT] = {ANGLE_MAX, ANGLE_MAX, ANGLE_MAX, ANGLE_MAX, ANGLE_MAX, ANGLE_MAX};
};

// The settings in force; the defaults until the program folder's file is read.
extern MotionSettings Motion;

// Whether the channel (0 to 5) has limits narrower than the whole scale.
// Only such a channel has its angles checked, so that at the defaults every
// step plays exactly as it always has.
bool HasTravelLimits(int channel);
// Whether the angle lies outside the channel's travel limits; always false
// for a channel without limits and for a channel outside 0 to 5.
bool BeyondTravelLimits(int channel, int angle);

// A key of the file that could not be used, as the file writes it.
struct SettingsProblem {
    std::string section; // "motion" or "limits"
    std::string key;     // "speed", "channel6"; empty for a line with no '='
    std::string value;   // as written; the whole line when it has no '='

    Text why; // in the panel's language
};

// Reads the text of a settings file. Every key that cannot be used (not a
// number, out of range, lowest above highest, an unknown channel or key) is
// listed in problems and keeps its default. Sections other than [motion] and
// [limits], comments (';' or '#') and blank lines are passed over. Lines may
// end in LF or CR LF; spaces around names and values do not count; the last
// of a repeated key wins. Pure.
MotionSettings ParseMotionSettings(const std::string& text, std::vector<SettingsProblem>* problems);

// The text of a settings file holding the settings, made from the file's old
// text: the keys of [motion] and [limits] are written afresh (speed always,
// a channel only when it has limits), everything else of the old text is
// kept as it stands. Pure.
std::string WriteMotionSettings(const std::string& oldText, const MotionSettings& settings);

// One message for the operator naming the file and the key and value of
// each of the first ten problems (a value cut short after 60 bytes), and
// how many more there are, in the panel's language.
Text DescribeSettingsProblems(const std::string& fileName,
                              const std::vector<SettingsProblem>& problems);
