/*
 * Answers port listings from one process-wide lister, or from QSerialPortInfo when none is
 * installed.
 */
#include "hardware/ListedPorts.h"

#include <QSerialPortInfo>

namespace {

PortLister& installed()
{
    // The lister is built on first use and starts out empty.
    static PortLister lister;
    return lister;
}

} // namespace

void GM_SetPortLister(PortLister lister)
{
    installed() = std::move(lister);
}

QList<ListedPort> GM_ListedPorts()
{
    if (installed()) {
        return installed()();
    }
    QList<ListedPort> ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        ports.append({port.portName(), port.systemLocation()});
    }
    return ports;
}
