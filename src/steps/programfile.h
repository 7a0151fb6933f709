#pragma once

// A whole program as one plain text file, to mail, share or keep under
// version control: printable ASCII in short lines, whatever bytes the steps
// hold, so that line-end conversions and trailing blanks change nothing.
//
//     Kestrap program 1
//     # comments: lines that start with #
//     step 1 "#0090#1090#2090#3090#4090#5090"
//     step 2 "#R01"
//     step 3 ""                      an empty step file
//     step 4 none                    no file
//     step 5 "#0P90 %0D%0Athen %25 and %22 and %E6%AD%A5"
//            + "a long step goes on in lines like this one"
//     ...
//     step 20 none
//     end
//
// Each of the 20 steps comes once, in any order. Its bytes stand between
// quotes: a printable ASCII character stands for itself, but for " and %;
// every other byte is % and two hex digits. Blank lines are ignored, and so
// are spaces and tabs between the parts of a line and at its end.

#include "panel/controls.h"
#include "program.h"

#include <array>
#include <string>

using ProgramSteps = std::array<StepContent, STEP_COUNT>; // Absent or Bytes

// The file for the steps (none of them Unreadable). Pure.
std::string WriteProgramFile(const ProgramSteps& steps);

// Why a text is not a program file: what is wrong and where (line from 1,
// 0 when it is the file as a whole), and the step it is about (from 1).
struct ProgramFileError {
    enum Why {
        None,
        Binary,           // a control byte (a zero, an escape...) anywhere
        NotAProgram,      // the first line is not "Kestrap program 1"
        NewerVersion,     // "Kestrap program N" with N > 1
        NotASCII,         // a byte above 0x7F outside a comment
        BadLine,          // a line that is neither a step, a continuation nor the end
        BadStep,          // a step number outside 1 to 20
        Repeated,         // a step that came before
        BadText,          // a quote not closed, or something after it
        BadEscape,        // a % not followed by two hex digits
        LoneContinuation, // a + line after no step text
        TooLarge,         // a step of more than MAX_STEP_FILE bytes
        AfterEnd,         // more after "end"
        NoEnd,            // no "end": the file was cut short
        Missing,          // a step that never came
    };
    Why why = None;
    int line = 0;
    int step = 0;
};

// Reads a program file: true, and each step's contents, when the whole text
// is one; otherwise false and the first thing wrong. Pure; takes time and
// memory in proportion to the text.
bool ReadProgramFile(const std::string& text, ProgramSteps* steps, ProgramFileError* error);
