/*
 * Puts an error text from the toolkit into the system's own words where the table ties it to a
 * system error, and into the toolkit's untranslated words where it does not.
 */
#include "reasons.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace rte {
namespace {

// The reasons the toolkit words itself: its context, its text, and the
// system's error it stands for (0: the toolkit's own reason, which stays
// as the toolkit writes it, untranslated).
struct Worded {
    const char* context;
    const char* source;
    int error;
};

// Context and source together are the key the translation is looked up by, so both must match the
// toolkit's own spelling to the letter.
const Worded kWorded[] = {
    {"QIODevice", "No such file or directory", ENOENT},
    {"QIODevice", "Permission denied", EACCES},
    {"QIODevice", "Too many open files", EMFILE},
    {"QIODevice", "No space left on device", ENOSPC},
    {"QIODevice", "file to open is a directory", EISDIR},
    {"QSaveFile", "Filename refers to a directory", EISDIR},
    {"QIODevice", "Unknown error", 0},
    {"QSerialPort", "Permission error while creating lock file", 0},
    {"QSerialPort", "Permission error while locking the device", 0},
    {"QSerialPort", "Device is already open", 0},
    {"QSerialPort", "Device is not open", 0},
    {"QSerialPort", "Device disappeared from the system", 0},
    {"QSerialPort", "Unsupported open mode", 0},
    {"QSerialPort", "Operation timed out", 0},
    {"QSerialPort", "Error reading from device", 0},
    {"QSerialPort", "Error writing to device", 0},
    {"QSerialPort", "Invalid baud rate value", 0},
    {"QSerialPort", "Custom baud rate is not supported", 0},
    {"QSerialPort", "Custom baud rate direction is unsupported", 0},
    {"QSerialPort", "Cannot set custom speed for one direction", 0},
    {"QSerialPort", "No suitable custom baud rate divisor", 0},
    {"QSerialPort", "The device supports only the ignoring policy", 0},
};

} // namespace

QString systemReason(const QString& toolkitText) {
    for (const Worded& w : kWorded) {
        // Compares in the language now in use; with no translation installed, translate gives back
        // the source itself.
        if (toolkitText != QCoreApplication::translate(w.context, w.source))
            continue;
        // strerror answers in the locale's encoding, and its buffer may be reused, so the text is
        // copied at once. EACCES takes this way; "Device is not open", with 0, returns its source.
        return w.error ? QString::fromLocal8Bit(std::strerror(w.error))
                       : QString::fromLatin1(w.source);
    }
    // A text made before a change of language can end here too, unchanged.
    return toolkitText;
}

} // namespace rte
