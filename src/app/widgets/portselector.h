#pragma once

// The port selector: a ring whose value is a port number (rs232.h). It lists
// the serial ports found on the machine, each with its device name and
// description, and the ports the program provides itself, each by its name;
// it starts on no port in particular (the program chooses). It looks again every time its list is
// opened, so a device plugged in later shows up. The first look is made on a worker thread once the
// selector has first been painted, so that the window is shown and painted
// without waiting for it or sharing the processor with it; its result fills
// the list as soon as it is ready, and a list opened before then waits for
// it. A device path typed in (a virtual port, for instance) is
// confirmed with Enter or by leaving the field: it gets a port number and
// becomes the value. Enter does nothing else.

#include "rte/rs232.h"

#include <QComboBox>
#include <thread>
#include <vector>

class PortSelector : public QComboBox {
    Q_OBJECT
public:
    explicit PortSelector(QWidget* parent = nullptr);
    ~PortSelector() override;

    // Lists the ports found now; the port chosen before stays chosen, listed
    // even when its device has gone.
    void refresh();
    // Chooses the port, listing it first when it has a device but is not yet
    // in the list (the machine's ports are looked for later). False for a
    // number without a device. The engine calls it for a value the list
    // does not hold.
    Q_INVOKABLE bool choose(int port);
    // Names the ports the program provides in the language shown now,
    // without looking for ports again.
    void renameItems();
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Made usable again (the link went down): the names are brought up to
    // date, since a device may have come back under another path. Another
    // language: the ports the program provides are named in it.
    void changeEvent(QEvent* event) override;

private:
    void confirmTyped();
    int indexOfPort(int port) const;
    void fillList(const std::vector<ComPortInfo>& ports);
    void startFirstLook();
    // The first look's result, once its thread has ended; empty when there
    // is no first look any more.
    bool takeFirstLook(std::vector<ComPortInfo>* found);

    bool firstLookStarted_ = false;
    std::thread firstLook_;
    std::vector<ComPortInfo> firstFound_; // written by firstLook_ before it ends
};
