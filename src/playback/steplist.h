#pragma once

// What each step holds, shown after its label in the panel's step list, so
// that the program can be read without playing it (readings.h). The reading
// is part of the item's text, so assistive technology says it too; the check
// marks are untouched.

// Reads step's file (0 to 19) again and shows its reading in its item.
void ShowStepReading(int step);
// The same for all the steps.
void ShowStepReadings();
