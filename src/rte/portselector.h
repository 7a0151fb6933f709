#pragma once

// The port selector: a ring whose value is a port number (rs232.h). It lists
// the serial ports found on the machine, each with its device name and
// description, and the simulated board, which it starts on when there is
// one. It looks again every time its list is opened, so a device plugged in
// later shows up; the first look is made as soon as the event loop runs, so
// that it does not hold back the window. A device path typed in (a virtual port, for instance) is
// confirmed with Enter or by leaving the field: it gets a port number and
// becomes the value. Enter does nothing else.

#include <QComboBox>

class PortSelector : public QComboBox {
    Q_OBJECT
public:
    explicit PortSelector(QWidget* parent = nullptr);

    // Lists the ports found now; the port chosen before stays chosen, listed
    // even when its device has gone.
    void refresh();
    // Chooses the port, listing it first when it has a device but is not yet
    // in the list (the machine's ports are looked for later). False for a
    // number without a device.
    bool choose(int port);
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Made usable again (the link went down): the names are brought up to
    // date, since a device may have come back under another path.
    void changeEvent(QEvent* event) override;

private:
    void confirmTyped();
    int indexOfPort(int port) const;
};
