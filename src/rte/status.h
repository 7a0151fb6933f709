#pragma once

// Status codes shared by every run-time engine operation. Success is 0 (or a
// count or handle, where an operation says so); every failure is negative.
// Codes from -1 to -19 mean the caller named something that does not exist or
// passed an unusable argument; codes from -20 on are failures of the system
// (a port, a file, the display).
enum RteStatus {
    RTE_OK = 0,
    RTE_ERR_NOT_INITIALIZED = -1,   // InitCVIRTEEx has not succeeded
    RTE_ERR_BAD_PANEL = -2,         // no panel with that handle
    RTE_ERR_BAD_CONTROL = -3,       // no control with that identifier on the panel
    RTE_ERR_BAD_ATTRIBUTE = -4,     // attribute unknown, or not one this control has
    RTE_ERR_BAD_VALUE_TYPE = -5,    // value of the wrong type for this control
    RTE_ERR_BAD_INDEX = -6,         // item or line index out of range
    RTE_ERR_BAD_ARGUMENT = -7,      // null pointer, negative size and the like
    RTE_ERR_BUFFER_TOO_SMALL = -8,  // the result does not fit the caller's buffer
    RTE_ERR_NOT_ONE_BYTE = -9,      // the text holds a character that is not a single byte
    RTE_ERR_BAD_PORT = -10,         // no port with that number, or it is not open
    RTE_ERR_BAD_HANDLE = -11,       // no open file with that handle
    RTE_ERR_LOAD_FAILED = -20,      // the panel file is missing, unreadable or malformed
    RTE_ERR_PORT_OPEN_FAILED = -21, // the system refused to open the port
    RTE_ERR_PORT_IO = -22,          // a read or write on an open port failed
    RTE_ERR_FILE_IO = -23,          // the system refused a file operation
    RTE_ERR_EOF = -24,              // ReadLine found the end of the file
    RTE_ERR_NOT_REGULAR_FILE = -25, // a FIFO, a device, a folder or a socket where a file must be
    RTE_ERR_NO_SUCH_FILE = -26,     // the file, or a folder on its path, does not exist
    RTE_ERR_TOO_LARGE = -27,        // the file is larger than the caller takes
    RTE_ERR_OUTPUT_FULL = -28,      // the port's output queue is full: the byte was not queued
    RTE_ERR_LOCKED = -29,           // another program holds the file's lock: nothing was waited for
};
