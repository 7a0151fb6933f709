/*
 * Turns a serial port's failure into text for the operator. OpenFailureMessage queries the rs232
 * layer by port number for the device, the system's reason and a failure code, and the code picks
 * the closing hint, which may name the program or the lock file in the way. Nothing is kept
 * between calls, while LossReason works only from what its caller passes in.
 */
#include "messages.h"

#include "permission.h"
#include "rte/rs232.h"

#include <string>

Text ShownDevicePath(const std::string& path) {
    enum { SHOWN = 120, HEAD = 80, TAIL = 30 };
    // HEAD and TAIL total 110, below SHOWN, so the two kept pieces can't overlap: a path of 200
    // bytes keeps bytes 0 to 79 and 170 to 199.
    if (path.size() <= SHOWN)
        return Text::verbatim(path);
    // Cut between characters, not inside one of UTF-8's.
    std::size_t head = HEAD, tail = path.size() - TAIL;
    // path[head] is the first byte dropped; while it is a continuation byte (10xxxxxx) the cut
    // moves back, leaving out the whole character.
    while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80)
        --head;
    // The tail moves forward instead, so it may come out shorter than TAIL but never starts inside
    // a character.
    while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80)
        ++tail;
    return TR("link", "%1…%2（共 %3 个字节）")
        .arg(path.substr(0, head))
        .arg(path.substr(tail))
        .arg(static_cast<long long>(path.size()));
}

namespace {

// Who holds a busy port, as the system told: "（名字，进程号 n）" or nothing.
Text holderOf(int port) {
    // Either answer may be lacking: a pid of 0 or less and an empty name both count as unknown.
    const long pid = GetComHolderPid(port);
    const std::string name = GetComHolderName(port);
    if (pid > 0 && !name.empty())
        return TR("link", "（%1，进程号 %2）").arg(name).arg(pid);
    if (pid > 0)
        return TR("link", "（进程号 %1）").arg(pid);
    if (!name.empty())
        return TR("link", "（%1）").arg(name);
    return Text();
}

// What the operator can do about a port that would not open.
Text openFailureHint(int port) {
    switch (GetComFailure(port)) {
    case COM_FAILURE_NO_DEVICE:
        return TR("link", "找不到这个设备。请检查舵机板是否插好，或在“串口”中选择其他串口。");
    case COM_FAILURE_PERMISSION: return PermissionHint();
    case COM_FAILURE_BUSY:
        // With no known holder the inserted text is empty and the sentence still reads whole.
        return TR("link", "这个串口正被另一个程序%1占用。请关闭那个程序后再按“连接”。")
            .arg(holderOf(port));
    case COM_FAILURE_STALE_LOCK:
        return TR("link", "挡住这个串口的锁文件 %1 是一个已经结束的程序留下的，面板无权删除它。"
                          "请删除这个文件（例如 sudo rm %1）后再按“连接”。")
            .arg(GetComLockFile(port));
    case COM_FAILURE_NAME_TOO_LONG:
        return TR("link", "这个路径太长，不会是一个设备的路径。"
                          "请在“串口”中选择一个串口，或输入设备的完整路径。");
    case COM_FAILURE_NOT_A_PATH:
        return TR("link", "输入的内容不是一个设备路径（含有制表符等控制字符，"
                          "或系统的文件名容纳不了的字符）。"
                          "请在“串口”中选择一个串口，或输入设备的完整路径。");
    case COM_FAILURE_NOT_SERIAL: return TR("link", "这个设备不是串口。请在“串口”中选择一个串口。");
    case COM_FAILURE_SETTINGS:
        return TR("link", "设备不接受所选的波特率等设置。请换一个波特率再试。");
    default: return TR("link", "请检查设备后再按“连接”。");
    }
}

} // namespace

Text OpenFailureMessage(int port) {
    const std::string device = ComPortDevice(port);
    if (device.empty())
        return TR("link", "没有选择串口。请在“串口”中选择一个串口，"
                          "或输入设备路径后按回车。");
    // The device, the system's reason where it gives one, what to do.
    const std::string reason = GetComErrorText(port);
    Text message =
        reason.empty()
            ? TR("link", "无法打开串口 %1\n%2").arg(ShownDevicePath(device))
            : TR("link", "无法打开串口 %1：%2\n%3").arg(ShownDevicePath(device)).arg(reason);
    // The hint comes last because its placeholder is %2 without a system reason and %3 with one.
    return message.arg(openFailureHint(port));
}

// Why a port was lost, in the operator's words.
Text LossReason(int why, const char* systemText) {
    switch (why) {
    case COM_LOST_GONE: return TR("link", "设备已不存在");
    case COM_LOST_HUNG_UP: return TR("link", "设备已挂断");
    // A null systemText becomes an empty string before the text is built.
    default: return Text::verbatim(systemText ? systemText : "");
    }
}
