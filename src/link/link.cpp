#include "link.h"

#include "frame.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "permission.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <string>

namespace {

// The line settings besides the baud rate.
enum { DATA_BITS = 8, STOP_BITS = 1, QUEUE_SIZE = 512 };

// The device the link was opened on, for telling the operator which one was
// lost: by then the number may stand for a device plugged in since.
std::string linkDevice;

void (*linkLostHandler)() = nullptr;
void (*linkDownHandler)() = nullptr;

void setLinkLook(bool up) {
    const int dimLink = up ? 0 : 1;
    for (int knob : kLinkKnobs)
        SetCtrlAttribute(panelHandle, knob, ATTR_DIMMED, dimLink);
    for (int control : kPortGroup)
        SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, 1 - dimLink);
    SetCtrlAttribute(panelHandle, PANEL_LINK, ATTR_LABEL_TEXT,
                     up ? TR("link", "断开") : TR("link", "连接"));
    SetCtrlVal(panelHandle, PANEL_LINKLED, up ? 1 : 0);
    for (int control : kLinkOthers)
        SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, dimLink);
}

void disconnect() {
    if (linkDownHandler)
        linkDownHandler();
    InstallComCallback(ComPort, 0, 0, 0, nullptr, nullptr);
    CloseCom(ComPort);
    setLinkLook(false);
}

// A device path as a message shows it: whole, unless it is too long to
// read, when its start and end stand for it.
Text shownPath(const std::string& path) {
    enum { SHOWN = 120, HEAD = 80, TAIL = 30 };
    if (path.size() <= SHOWN)
        return Text::verbatim(path);
    // Cut between characters, not inside one of UTF-8's.
    std::size_t head = HEAD, tail = path.size() - TAIL;
    while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80)
        --head;
    while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80)
        ++tail;
    return TR("link", "%1…%2（共 %3 个字节）")
        .arg(path.substr(0, head))
        .arg(path.substr(tail))
        .arg(static_cast<long long>(path.size()));
}

// Who holds a busy port, as the system told: "（名字，进程号 n）" or nothing.
Text holderOf(int port) {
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

void reportOpenFailure(int port) {
    const Text title = TR("link", "无法连接");
    const std::string device = ComPortDevice(port);
    if (device.empty()) {
        MessagePopup(title, TR("link", "没有选择串口。请在“串口”中选择一个串口，"
                                       "或输入设备路径后按回车。"));
        return;
    }
    // The device, the system's reason where it gives one, what to do.
    const std::string reason = GetComErrorText(port);
    Text message = reason.empty()
                       ? TR("link", "无法打开串口 %1\n%2").arg(shownPath(device))
                       : TR("link", "无法打开串口 %1：%2\n%3").arg(shownPath(device)).arg(reason);
    MessagePopup(title, message.arg(openFailureHint(port)));
}

// Why a port was lost, in the operator's words.
Text lossReason(int why, const char* systemText) {
    switch (why) {
    case COM_LOST_GONE: return TR("link", "设备已不存在");
    case COM_LOST_HUNG_UP: return TR("link", "设备已挂断");
    default: return Text::verbatim(systemText ? systemText : "");
    }
}

// The port died while the link was up (adapter pulled, far side gone), or
// did not open after all. The engine has closed it already and tells us
// once: only the look goes down.
void linkLost(int port, int why, const char* systemText) {
    int linkState = 0;
    GetCtrlVal(panelHandle, PANEL_LINKLED, &linkState);
    if (linkState == 0 || port != ComPort)
        return;
    if (linkLostHandler)
        linkLostHandler();
    if (linkDownHandler)
        linkDownHandler();
    setLinkLook(false);
    if (why == COM_LOST_NOT_OPENED) {
        reportOpenFailure(port);
        return;
    }
    if (why == COM_LOST_UNPLUGGED) {
        // The program's own board, whose window was closed: no cable to
        // check, and the device it had is gone for good.
        std::string name = linkDevice;
        for (const ComPortInfo& p : NamedComPorts())
            if (p.number == port && !p.description.empty())
                name = p.description;
        MessagePopup(TR("link", "连接中断"),
                     TR("link", "%1已拔下（它的窗口关闭了），面板已断开连接。"
                                "按“连接”即可重新连接它。")
                         .arg(name));
        return;
    }
    const Text reason = lossReason(why, systemText);
    const Text message = reason.empty()
                             ? TR("link", "与串口 %1 的连接中断了\n"
                                          "面板已断开连接。请检查舵机板和连接线，然后再按“连接”。")
                                   .arg(linkDevice)
                             : TR("link", "与串口 %1 的连接中断了：%2\n"
                                          "面板已断开连接。请检查舵机板和连接线，然后再按“连接”。")
                                   .arg(linkDevice)
                                   .arg(reason);
    MessagePopup(TR("link", "连接中断"), message);
}

void connect() {
    // With nothing chosen there is no port: not the one of an earlier connect.
    if (GetCtrlVal(panelHandle, PANEL_COMPORT, &ComPort) < 0)
        ComPort = 0;
    int baudRate = 0;
    GetCtrlVal(panelHandle, PANEL_PORTSET, &baudRate);
    if (OpenComConfig(ComPort, "", baudRate, PARITY_NONE, DATA_BITS, STOP_BITS, QUEUE_SIZE,
                      QUEUE_SIZE) < 0) {
        reportOpenFailure(ComPort);
        return;
    }
    linkDevice = ComPortDevice(ComPort);
    InstallComLostCallback(ComPort, linkLost);
    setLinkLook(true);
    InstallComCallback(ComPort, LWRS_RXCHAR, 0, 0, comcallback, nullptr);
}

} // namespace

void SetLinkLostHandler(void (*handler)()) { linkLostHandler = handler; }

void SetLinkDownHandler(void (*handler)()) { linkDownHandler = handler; }

int LinkCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    int linkState = 0;
    GetCtrlVal(panelHandle, PANEL_LINKLED, &linkState);
    if (linkState != 0)
        disconnect();
    else
        connect();
    return 0;
}

void comcallback(int portNo, int, void*) {
    char buffer[10];
    const int waiting = GetInQLen(portNo);
    if (waiting <= 0)
        return;
    const int count = waiting < 9 ? waiting : 9;
    ComRd(portNo, buffer, count);
    buffer[count] = '\0';
    FlushInQ(portNo);
}
