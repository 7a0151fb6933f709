#include "link.h"

#include "frame.h"
#include "line.h"
#include "messages.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <string>

namespace {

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

void reportOpenFailure(int port) { MessagePopup(TR("link", "无法连接"), OpenFailureMessage(port)); }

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
    const Text reason = LossReason(why, systemText);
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
    if (OpenBoardLine(ComPort, baudRate) < 0) {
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
