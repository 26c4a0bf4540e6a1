// The hardware controls of the general configuration page: ports, lap-counter type, accuracy.
#include <QFileInfo>
#include <array>

#include "core/Notifier.h"
#include "core/SameText.h"
#include "hardware/LapCounterMakes.h"
#include "hardware/ListedPorts.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "raceday/LapInput.h"
#include "raceday/RelayBoard.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"

namespace {

// Settings keys for the three stored port names. `reopenStoredPorts` and the save buttons read and
// write through the same keys, so a port saved under one key is found at the next start only if
// both sides still use it.
const QString kComPort = QStringLiteral("comPort");
const QString kSecondaryComPort = QStringLiteral("secondaryComPort");
const QString kRelayPort = QStringLiteral("relayPort");

/// "none" in any letter case, or nothing: no port.
bool isNoPort(const QString& setting)
{
    // For example, "" and "NONE" both mean no port, while "COM3" is a port name to look up.
    return setting.isEmpty() || sameText(setting, QStringLiteral("none"));
}

QString couldNotOpen(const QString& name)
{
    // Used where a port was found but would not open, so the message can name it. When no port
    // matches at all, callers show the plain `t_couldnotopen` text instead.
    return Translations::couldNotOpenMessage(name);
}

} // namespace

QStringList LapInput::hardwareTypes()
{
    return LapCounterMake::offeredNames();
}

QStringList LapInput::portNames()
{
    // The names keep the order in which `GM_ListedPorts` lists them.
    QStringList names;
    for (const ListedPort& port : GM_ListedPorts()) {
        names.append(port.name);
    }
    return names;
}

QString LapInput::lapTimeFormatFor(int row, const QString& type)
{
    return Preferences::lapTimeFormatFor(row, type);
}

// Empty text finds nothing. Names match in any letter case through `sameText`. If two listed ports
// are both named "com3", start-up (`lastMatch` false) takes the first and the save buttons
// (`lastMatch` true) take the last. Text that matches no listed name but is an absolute path that
// exists, such as a pseudo-terminal path, becomes both location and name.
std::optional<LapInput::PortRef> LapInput::findPort(const QString& text, bool lastMatch)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::optional<PortRef> found;
    for (const ListedPort& port : GM_ListedPorts()) {
        if (sameText(port.name, text)) {
            found = PortRef{port.location, port.name};
            if (!lastMatch) {
                break;
            }
        }
    }
    // Pseudo-terminals and other devices the system does not list are named by their path.
    if (!found && QFileInfo(text).isAbsolute() && QFileInfo::exists(text)) {
        found = PortRef{text, text};
    }
    return found;
}

// ---- Reopening at start-up ----

LapInput::StartupRows LapInput::reopenStoredPorts()
{
    // The order of steps is needed: the primary port comes first, the relay is then checked
    // against the stored primary and secondary names, and the secondary is checked last against
    // the primary and whatever relay setting survived. A row stays empty unless its port opened.
    StartupRows rows;
    const QString type = m_prefs.hardwareType;

    // Primary port: the tag reader link for the TI makes, else the primary driver.
    const QString primary = m_prefs.readS(kComPort);
    if (!isNoPort(primary)) {
        if (const std::optional<PortRef> port = findPort(primary, false)) {
            // With a tag-reader make, the primary driver only records the type. The port itself is
            // opened by `m_tagReader`, and a version request is sent only once it is open.
            if (isTagReaderMake(type)) {
                m_primary->hardwaretype = type;
                rows.primary = port->name;
                if (m_tagReader->open(port->location)) {
                    m_tagReader->requestVersion();
                } else {
                    GM_MsgBox(couldNotOpen(port->name));
                }
            } else if (m_primary->selfOpen(port->location, type)) {
                rows.primary = port->name;
            } else {
                GM_MsgBox(couldNotOpen(port->name));
            }
        }
    }

    // Relay board: gives way to a lap-counter port of the same name.
    if (!isNoPort(m_prefs.relayPort) &&
        (sameText(m_prefs.relayPort, primary) || sameText(m_prefs.relayPort, m_prefs.readS(kSecondaryComPort)))) {
        m_prefs.relayPort.clear();
        m_prefs.write(kRelayPort, QString());
    }
    // An empty setting (possibly just cleared above) gives the blank row. A setting of "none"
    // takes neither branch and leaves `rows.relay` as it was.
    if (m_prefs.relayPort.isEmpty()) {
        rows.relay = QString(); // the blank row
    } else if (!isNoPort(m_prefs.relayPort)) {
        if (const std::optional<PortRef> port = findPort(m_prefs.relayPort, false)) {
            if (m_relay->connectTo(port->location)) {
                setRelaysToRest();
                rows.relay = port->name;
            } else {
                GM_MsgBox(couldNotOpen(port->name));
                // A relay that is listed but will not connect loses its setting. One that is not
                // listed at all keeps it (see below).
                m_prefs.relayPort.clear();
                m_prefs.write(kRelayPort, QString());
            }
        } else {
            // Unplugged: the setting stays for the next start, and the lights say they are dead.
            m_relay->markMissing();
        }
    }

    // Secondary port: gives way to the primary port and the relay board.
    const QString secondary = m_prefs.readS(kSecondaryComPort);
    // For example, `comPort` "COM3" with `secondaryComPort` "com3" stores "none" for the
    // secondary, and the primary keeps COM3. The relay compared here is the one left after the
    // relay step, so a relay cleared above no longer blocks the secondary.
    if (!isNoPort(secondary) && (sameText(secondary, primary) || sameText(secondary, m_prefs.relayPort))) {
        m_prefs.write(kSecondaryComPort, QStringLiteral("none"));
    } else if (!isNoPort(secondary)) {
        // A secondary name that matches no port is skipped without a message.
        if (const std::optional<PortRef> port = findPort(secondary, false)) {
            if (m_secondary->selfOpen(port->location, type)) {
                rows.secondary = port->name;
            } else {
                GM_MsgBox(couldNotOpen(port->name));
            }
        }
    }
    return rows;
}

// ---- Save buttons ----

LapInput::SaveOutcome LapInput::savePrimaryPort(const QString& chosen)
{
    // If no port matches, nothing is closed. Otherwise both the primary driver and the tag reader
    // are closed before one of them reopens, so a change between tag-reader and other makes leaves
    // one link at most. The setting is written only after a successful open; on failure both links
    // stay closed and the old setting remains.
    const std::optional<PortRef> port = findPort(chosen, true);
    if (!port) {
        GM_MsgBox(Translations::t_couldnotopen());
        return SaveOutcome::Failed;
    }
    m_primary->close();
    m_tagReader->close();
    const QString type = m_prefs.hardwareType;
    if (isTagReaderMake(type)) {
        m_primary->hardwaretype = type;
        if (!m_tagReader->open(port->location)) {
            GM_MsgBox(couldNotOpen(port->name));
            return SaveOutcome::Failed;
        }
        m_prefs.write(kComPort, port->name);
        m_tagReader->requestVersion();
        return SaveOutcome::Connected;
    }
    if (!m_primary->selfOpen(port->location, type)) {
        GM_MsgBox(couldNotOpen(port->name));
        return SaveOutcome::Failed;
    }
    m_prefs.write(kComPort, port->name);
    return SaveOutcome::Connected;
}

LapInput::SaveOutcome LapInput::saveSecondaryPort(const QString& chosen)
{
    // Unlike start-up, no check is made here against the primary or relay port names.
    const std::optional<PortRef> port = findPort(chosen, true);
    if (!port) {
        GM_MsgBox(Translations::t_couldnotopen());
        return SaveOutcome::Failed;
    }
    m_secondary->close();
    if (!m_secondary->selfOpen(port->location, m_prefs.hardwareType)) {
        GM_MsgBox(couldNotOpen(port->name));
        return SaveOutcome::Failed;
    }
    m_prefs.write(kSecondaryComPort, port->name);
    return SaveOutcome::Connected;
}

LapInput::SaveOutcome LapInput::saveRelayPort(const QString& chosen)
{
    // `m_prefs.relayPort` is changed only after the connection succeeds. The relays are set to
    // rest before the name is stored.
    const std::optional<PortRef> port = findPort(chosen, true);
    if (!port) {
        GM_MsgBox(Translations::t_couldnotopen());
        return SaveOutcome::Failed;
    }
    if (!m_relay->connectTo(port->location)) {
        GM_MsgBox(Translations::t_couldnotopen());
        return SaveOutcome::Failed;
    }
    m_prefs.relayPort = port->name;
    setRelaysToRest();
    m_prefs.write(kRelayPort, m_prefs.relayPort);
    return SaveOutcome::Connected;
}

// ---- Type and accuracy ----

bool LapInput::selectHardwareType(const QString& type)
{
    // The type is stored first because `setAccuracy` looks up the lap-time format for
    // `m_prefs.hardwareType`. Every change of type falls back to accuracy row 0. The result tells
    // the caller whether the new make is a tag reader.
    m_prefs.hardwareType = type;
    m_prefs.write(QStringLiteral("hardwareType"), type);
    setAccuracy(0);
    return isTagReaderMake(type);
}

void LapInput::setAccuracy(int row)
{
    m_prefs.write(QStringLiteral("lapTimeSetting"), row);
    // `lapTimeFormat` is derived from both the row and the type, so it must be recomputed whenever
    // either changes.
    m_prefs.lapTimeFormat = lapTimeFormatFor(row, m_prefs.hardwareType);
}

int LapInput::storedAccuracyRow()
{
    const int row = m_prefs.readI(QStringLiteral("lapTimeSetting"));
    // Only rows 1 and 2 are kept; any other stored value, such as 3 or -1, reads as row 0.
    return row == 1 || row == 2 ? row : 0;
}
