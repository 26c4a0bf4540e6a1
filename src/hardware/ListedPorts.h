#pragma once

#include <QList>
#include <QString>
#include <functional>

/// A serial port as the system lists it: the name the drop-downs show and the path to open.
struct ListedPort
{
    QString name;
    QString location;
};

/// Where the list of the system's serial ports comes from. The program asks the system; a run
/// driven by a test lists only the lines it made, so that no walk opens the machine's own ports.
using PortLister = std::function<QList<ListedPort>()>;

/// Installs the lister; an empty one restores the system's list.
void GM_SetPortLister(PortLister lister);
/// The serial ports listed now, in the lister's order.
QList<ListedPort> GM_ListedPorts();
