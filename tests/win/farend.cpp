/*
 * Plays the board's end of a serial line under Wine: a helper program joins two pseudo-terminals,
 * and one of them is opened here as a COM port. What processes share lies in files of one folder:
 * a claim file reserves a pair of numbers, a keep file holds the helper alive, and the helper's
 * two links show that the ports are there. Reads and writes need a successful open first and go
 * through finish, which bounds their wait. hangUp ends the helper but keeps the numbers claimed;
 * close gives them up too.
 */
#include "farend.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <windows.h>

namespace {

// Pairs start at even numbers, 10/11 up to 248/249, so COM250 and above stay out of use here.
constexpr int kFirstNumber = 10;
constexpr int kLastNumber = 248;
constexpr int kLinkWaitMs = 5000;

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The Unix folder of the links, and the same as Windows sees it.
std::string linkFolder() {
    const char* folder = std::getenv("KESTRAP_WINE_PORTS");
    return folder ? folder : "";
}
// Wine's drive Z: is the Unix root: /tmp/p/keep-10 becomes Z:\tmp\p\keep-10.
std::wstring windowsPath(const std::string& unixPath) {
    std::wstring path = L"Z:" + wide(unixPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}
std::string link(int number) { return linkFolder() + "/com" + std::to_string(number); }
std::wstring claim(int number) { return windowsPath(linkFolder() + "/claim-" + std::to_string(number)); }
std::string keep(int number) { return linkFolder() + "/keep-" + std::to_string(number); }

// CREATE_NEW fails when the file is there already, so of several processes trying one name just
// one gets true. The file's existence is the mark, not the handle, which can be closed at once.
bool makeFile(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(f);
    return true;
}

// A link to a terminal is there although Wine gives it no attributes.
bool exists(const std::string& unixPath) {
    if (GetFileAttributesW(windowsPath(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Only the two not-found codes count as absent; another error means that something bears the
    // name.
    const DWORD code = GetLastError();
    return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
}

bool waitFor(bool present, const std::string& unixPath) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLinkWaitMs);
    while (exists(unixPath) != present) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits for an overlapped request for up to waitMs; a request still under
// way then is cancelled. Returns the bytes it moved.
DWORD finish(HANDLE h, OVERLAPPED& ov, int waitMs) {
    // A negative wait turned into a DWORD would become a huge one, and -1 would be INFINITE.
    if (WaitForSingleObject(ov.hEvent, DWORD(std::max(waitMs, 0))) != WAIT_OBJECT_0)
        CancelIoEx(h, &ov);
    DWORD n = 0;
    // TRUE waits until the request has really ended, cancelled or not. The OVERLAPPED and the read
    // buffer are on the callers' stacks, and the system must be done with them before this
    // returns.
    GetOverlappedResult(h, &ov, &n, TRUE);
    return n;
}

} // namespace

FarEnd::~FarEnd() { close(); }

bool FarEnd::open() {
    close();
    if (linkFolder().empty()) {
        error_ = "no folder of COM port links (KESTRAP_WINE_PORTS): not a Wine run";
        return false;
    }
    // A pair of numbers of this process's own: another test program may be
    // making its pairs in the same folder meanwhile.
    int number = 0;
    // Stops at the first claim it can make: with claim-10 and claim-12 present it takes 14, which
    // gives the panel COM14 and the far side COM15.
    for (int n = kFirstNumber; n <= kLastNumber && !number; n += 2)
        if (makeFile(claim(n)))
            number = n;
    if (!number) {
        error_ = "every COM port pair is taken";
        return false;
    }
    // Set before the steps that can fail, so that a later close still finds the claim and keep
    // files to delete.
    number_ = number;
    const char* pair = std::getenv("KESTRAP_PTYPAIR");
    // The keep file must be there before ptypair starts, since ptypair ends as soon as it misses
    // it.
    if (!pair || !makeFile(windowsPath(keep(number)))) {
        error_ = "no ptypair program (KESTRAP_PTYPAIR) or no keep file";
        return false;
    }
    // A program of the build machine's, which Wine starts as it is.
    std::wstring line = wide(std::string("Z:") + pair + " " + link(number) + " " +
                             link(number + 1) + " " + keep(number));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        error_ = "cannot start ptypair (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Closing these handles does not end ptypair; deleting the keep file does.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // ptypair renames a link into place after it has set that terminal to raw mode, so a visible
    // link is ready for use.
    if (!waitFor(true, link(number)) || !waitFor(true, link(number + 1))) {
        error_ = "ptypair made no pseudo-terminals";
        return false;
    }
    const std::wstring farPort = L"\\\\.\\COM" + std::to_wstring(number + 1);
    HANDLE h = CreateFileW(farPort.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = "cannot open the far side (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    // With flow control off, XON and XOFF bytes pass as plain data and no modem line can hold up a
    // write.
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = dcb.fInX = FALSE;
    SetCommState(h, &dcb);
    // A read ends once 2 ms pass between bytes, so a request for 4096 returns a short answer
    // early. Before the first byte no timeout runs, and finish has to cancel.
    COMMTIMEOUTS timeouts{2, 0, 0, 0, 0};
    SetCommTimeouts(h, &timeouts);
    handle_ = h;
    panelPort_ = "COM" + std::to_string(number);
    return true;
}

void FarEnd::close() {
    // The numbers are free again once ptypair has taken its links with it.
    if (hangUp() && number_)
        DeleteFileW(claim(number_).c_str());
    number_ = 0;
}

// May be called again, as close does after an earlier hangUp: the handle is null by then and the
// links are already gone.
bool FarEnd::hangUp() {
    if (handle_) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
    // ptypair hangs up once its keep file is gone and takes its links with
    // it.
    if (!number_)
        return true;
    DeleteFileW(windowsPath(keep(number_)).c_str());
    return waitFor(false, link(number_)) && waitFor(false, link(number_ + 1));
}

bool FarEnd::write(const std::string& bytes) {
    if (!handle_)
        return false;
    HANDLE h = static_cast<HANDLE>(handle_);
    // Manual reset, since finish waits on the event and GetOverlappedResult may look at it again
    // afterwards.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The system may take part of it at a time.
    std::size_t done = 0;
    // Checked between requests only; one begun just before the 10 s are up may add its own 5 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
        OVERLAPPED ov{};
        ov.hEvent = event;
        if (!WriteFile(h, bytes.data() + done, DWORD(bytes.size() - done), nullptr, &ov) &&
            GetLastError() != ERROR_IO_PENDING)
            break;
        done += finish(h, ov, 5000);
    }
    CloseHandle(event);
    return done == bytes.size();
}

std::string FarEnd::readSome(std::size_t max, int waitMs) {
    if (!handle_ || max == 0)
        return {};
    HANDLE h = static_cast<HANDLE>(handle_);
    char buf[4096];
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD n = 0;
    // A read that completes at once also goes through finish, because the byte count is taken only
    // there.
    if (ReadFile(h, buf, DWORD(std::min<std::size_t>(max, sizeof buf)), nullptr, &ov) ||
        GetLastError() == ERROR_IO_PENDING)
        n = finish(h, ov, waitMs);
    CloseHandle(ov.hEvent);
    return std::string(buf, n);
}

// timeoutMs bounds the wait for the first piece; after that, each piece restarts the quietMs wait,
// and the first empty one ends the read.
std::string FarEnd::read(int timeoutMs, int quietMs) {
    std::string got = readSome(4096, timeoutMs);
    if (got.empty())
        return got;
    for (std::string more; !(more = readSome(4096, quietMs)).empty();)
        got += more;
    return got;
}

std::string FarEnd::readExactly(std::size_t count, int timeoutMs) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        // Asks only for what is missing, so later bytes stay in the port. For 6000 bytes the first
        // piece is at most 4096; after a full one, 1904 are left to ask for.
        got += readSome(count - got.size(), int(left));
    }
    return got;
}
