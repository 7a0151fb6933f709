/*
 * Keeps a table from port numbers to device paths for the life of the process and answers the
 * public port calls from it. A path gets its number in numberFor, which the naming calls, the
 * listing and provide all go through; renumber and the second branch of provide rewrite an
 * existing number's entry instead. Discovery in FindComPorts touches no table: its results carry
 * number 0 until ListComPorts passes them through numberFor.
 */
#include "numbers.h"

#include "rte/rs232.h"
#include "rte/status.h"
#include "system.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <map>

namespace rte::line {
namespace {

struct Numbered {
    int number = 0;
    QString path;
    Text description;      // shown in the language chosen when it is the program's own
    bool named = false;    // given by a caller, so listed even when discovery misses it
    bool provided = false; // the program's own (ProvideComPort)
};

std::map<int, Numbered> devices;
// Above every number in the table and never lowered, so counting on from it cannot hand out a
// number whose entry was erased.
int nextNumber = 1;

ComPortInfo infoOf(const Numbered& d) {
    return {d.number, d.path.toLocal8Bit().toStdString(), d.description.shown(), d.provided};
}

} // namespace

int numberFor(const QString& given, const Text& description, bool named) {
    const QString path = usersPath(given);
    for (auto& [n, d] : devices) {
        if (d.path == path) {
            // An empty description leaves the old one, so FindComPort, which passes none, does not
            // wipe what a listing found.
            if (!description.empty())
                d.description = description;
            // Once named, a port stays named: a later listing passes false and must not undo it.
            d.named = d.named || named;
            return n;
        }
    }
    int n = systemPortNumber(path);
    if (n == 0)
        n = std::max(nextNumber, firstFreeNumber());
    // With nextNumber at 1 and a system number of 7, this becomes 8, so the next path the system
    // does not number gets at least 8.
    nextNumber = std::max(nextNumber, n + 1);
    devices[n] = Numbered{n, path, description, named};
    return n;
}

QString devicePath(int port) {
    auto it = devices.find(port);
    if (it != devices.end())
        return it->second.path;
    return systemDevicePath(port);
}

void renumber(int port, const QString& given) {
    const QString path = usersPath(given);
    // devicePath also asks the system, so a number that already means this path returns here
    // without gaining an entry.
    if (devicePath(port) == path)
        return;
    devices.erase(port);
    devices[port] = Numbered{port, path, Text(), true};
    nextNumber = std::max(nextNumber, port + 1);
}

bool isProvided(int port) {
    const auto it = devices.find(port);
    return it != devices.end() && it->second.provided;
}

// Port 0 takes the path's existing number or a new one; any other port must already be provided,
// or the call fails with the table unchanged.
int provide(int port, const QString& path, const Text& name,
            const std::function<bool(int)>& inUse) {
    if (port == 0) {
        port = numberFor(path, name, true);
    } else {
        auto it = devices.find(port);
        if (it == devices.end() || !it->second.provided)
            return RTE_ERR_BAD_PORT;
        // A path is reused by the system once its device is gone: it now
        // names this port, not whatever had it before.
        for (auto other = devices.begin(); other != devices.end();) {
            if (other->first != port && other->second.path == path && !inUse(other->first))
                other = devices.erase(other);
            else
                ++other;
        }
        devices[port] = Numbered{port, path, name, true};
    }
    // Set last for both branches, since neither numberFor nor the fresh entry above marks the port
    // as provided.
    devices[port].provided = true;
    return port;
}

} // namespace rte::line

namespace line = rte::line;

int ComPortNumberForDevice(const char* device, const char* description) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    return line::numberFor(QString::fromLocal8Bit(device),
                           Text::verbatim(description ? description : ""), true);
}

int FindComPort(const char* device) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    const QString path = QString::fromLocal8Bit(device);
    // Checked before numberFor, so asking for an absent device uses up no number.
    if (!line::deviceExists(path))
        return 0;
    return line::numberFor(path, Text(), true);
}

std::string ComPortDevice(int port) { return line::devicePath(port).toLocal8Bit().toStdString(); }

std::vector<ComPortInfo> FindComPorts() {
    std::vector<ComPortInfo> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString description = info.description();
        // The manufacturer is added only when the description does not already contain it, and
        // stands alone when there is no description.
        if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
            description = description.isEmpty()
                              ? info.manufacturer()
                              : description + QStringLiteral(" (") + info.manufacturer() + u')';
        found.push_back({0, line::listedPath(info).toLocal8Bit().toStdString(),
                         description.toUtf8().toStdString()});
    }
    return found;
}

std::vector<ComPortInfo> ListComPorts(const std::vector<ComPortInfo>& found) {
    std::map<int, bool> present;
    for (const ComPortInfo& info : found)
        present[line::numberFor(QString::fromLocal8Bit(info.device.c_str()),
                                Text::verbatim(info.description), false)] = true;
    std::vector<ComPortInfo> out;
    // Runs in ascending number order. A port that is neither found nor named is left out but keeps
    // its entry, and so its number if it returns.
    for (const auto& [n, d] : line::devices)
        if (present.count(n) || d.named)
            out.push_back(line::infoOf(d));
    return out;
}

std::vector<ComPortInfo> ListComPorts() { return ListComPorts(FindComPorts()); }

std::vector<ComPortInfo> NamedComPorts() {
    std::vector<ComPortInfo> out;
    for (const auto& [n, d] : line::devices)
        if (d.named)
            out.push_back(line::infoOf(d));
    return out;
}
