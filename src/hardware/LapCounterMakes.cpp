/*
 * Holds a fixed table of lap-counter makes, each row giving the serial speed, what opening sends,
 * behaviour flags and hex command texts, plus a blank row for names outside the table. Every
 * lookup goes through sameMake, which matches names whatever their letter case. find returns the
 * first matching row or null, and of falls back to the blank row so callers can read fields
 * without a null check. offeredNames lists the offered rows in table order, and bytes turns a
 * command text into what is sent.
 */
#include "hardware/LapCounterMakes.h"

#include <array>

namespace {

// The I-Lap row uses this text for raceStart, pollingOn and clockRestart, so startRestartsClock is
// true for that make.
constexpr const char* kILapReporting = "01250D0A";
// The Trackmate and AMBrc rows share this text in the same three columns.
constexpr const char* kTrackmateReporting = "013F2C3230322C302C31312C0D0A";
constexpr const char* kLapZStartCommand = "235324";

// clang-format off
// The settings list the offered makes in this order.
constexpr std::array<LapCounterMake, 15> kMakes{{
//   name                 offered baud   open                      tag    device kbdPause thou   scan   raceStart            pollingOn               rep pollingOff clockRestart         answers close
    {"Keyboard",          true,   0,     OpenStart::Nothing,       false, false, false,   false, false, nullptr,             nullptr,                1,  nullptr,   nullptr,             false, false},
    {"CoreSpeedway",      true,   57600, OpenStart::ReaderVersion, true,  false, false,   false, false, nullptr,             nullptr,                1,  nullptr,   nullptr,             false, false},
    {"Kyosho IC",         true,   38400, OpenStart::Polling,       false, false, false,   false, true,  nullptr,             "31040134",             1,  "320331",  nullptr,             false, true },
    {"Robitronic",        true,   38400, OpenStart::Polling,       false, true,  true,    true,  true,  nullptr,             "03B901",               3,  nullptr,   "03B002",            false, false},
    {"I-Lap",             true,   9600,  OpenStart::Polling,       false, true,  true,    true,  true,  kILapReporting,      kILapReporting,         1,  nullptr,   kILapReporting,      false, false},
    {"WanhaRacing",       true,   115200, OpenStart::Nothing,      false, false, false,   false, true,  nullptr,             nullptr,                1,  nullptr,   nullptr,             false, false},
    {"GKA9805",           true,   9600,  OpenStart::Polling,       false, false, false,   false, true,  nullptr,             "7CFFFF01087D",         1,  nullptr,   nullptr,             false, false},
    {"Trackmate",         true,   9600,  OpenStart::Polling,       false, true,  true,    true,  true,  kTrackmateReporting, kTrackmateReporting,    1,  nullptr,   kTrackmateReporting, false, false},
    {"AMBrc",             true,   9600,  OpenStart::Polling,       false, true,  true,    true,  true,  kTrackmateReporting, kTrackmateReporting,    1,  nullptr,   kTrackmateReporting, false, false},
    {"Brenmoor Dio",      true,   115200, OpenStart::Polling,      false, false, false,   true,  true,  nullptr,             "",                     1,  nullptr,   nullptr,             false, false},
    {"DCD TimeR",         true,   115200, OpenStart::Polling,      false, true,  true,    true,  true,  nullptr,             "",                     1,  nullptr,   "310D",              true,  false},
    {"CoreSpeedway i166", true,   57600, OpenStart::ReaderVersion, true,  false, false,   false, false, nullptr,             nullptr,                1,  nullptr,   nullptr,             false, false},
    {"GiroZ USB",         true,   115200, OpenStart::Polling,      false, false, false,   true,  true,  nullptr,             "",                     1,  nullptr,   nullptr,             false, false},
    {"LapZ",              true,   19200, OpenStart::Polling,       false, true,  true,    true,  true,  kLapZStartCommand,          kLapZStartCommand,             1,  "234624",  kLapZStartCommand,          false, false},
    {"AMB20",             false,  9600,  OpenStart::Nothing,       false, false, false,   false, false, nullptr,             nullptr,                1,  nullptr,   nullptr,             false, false},
}};

// With an empty name, is() is false for every name; baud 0 leaves the port's speed alone, and
// every command is null, so the row sends nothing.
constexpr LapCounterMake kUnknown{
    "", false, 0, OpenStart::Nothing, false, false, false, false, false, nullptr, nullptr, 1, nullptr, nullptr, false, false};

// clang-format on

bool sameMake(const QString& a, const char* b)
{
    // Runs for every read of a port. Two ASCII first letters that differ with bit 0x20 set
    // differ in any case, which rules out most makes at once; the rest get the full comparison.
    const char16_t first = a.isEmpty() ? 0 : a.front().unicode();
    // A cheap rejection on the first letter: "kyosho IC" against "Kyosho IC" gives 'k' on both
    // sides and goes on, while "Robitronic" against "Keyboard" stops here, 'r' against 'k'. An
    // empty or non-ASCII first character skips the shortcut.
    if (first != 0 && first < 0x80 && (first | 0x20) != (static_cast<unsigned char>(b[0]) | 0x20)) {
        return false;
    }
    const QLatin1String make(b);
    // A length mismatch fails before any comparison, and the exact match is tried before the
    // case-insensitive one.
    return a.size() == make.size() && (a == make || a.compare(make, Qt::CaseInsensitive) == 0);
}

} // namespace

const LapCounterMake* LapCounterMake::find(const QString& name)
{
    // An empty name is no make.
    if (name.isEmpty()) {
        return nullptr;
    }
    // The first match wins. "CoreSpeedway" and "CoreSpeedway i166" cannot be confused because
    // their lengths differ.
    for (const LapCounterMake& row : kMakes) {
        if (sameMake(name, row.name)) {
            return &row;
        }
    }
    return nullptr;
}

const LapCounterMake& LapCounterMake::of(const QString& name)
{
    const LapCounterMake* row = find(name);
    // Both possible results live in static storage, so the reference stays valid for the whole
    // run.
    return row ? *row : kUnknown;
}

QStringList LapCounterMake::offeredNames()
{
    QStringList names;
    for (const LapCounterMake& row : kMakes) {
        // Only AMB20 is left out, so it is still found for stored settings but never offered.
        if (row.offered) {
            names.append(QLatin1String(row.name));
        }
    }
    return names;
}

bool LapCounterMake::is(const QString& other) const
{
    // Without this guard the blank row would match an empty name, because sameMake("", "") is
    // true.
    return name[0] != '\0' && sameMake(other, name);
}

bool LapCounterMake::startRestartsClock() const
{
    // Compares the texts, not the pointers. With this table it is true for I-Lap, Trackmate, AMBrc
    // and LapZ.
    return raceStart != nullptr && clockRestart != nullptr && qstrcmp(raceStart, clockRestart) == 0;
}

QByteArray LapCounterMake::bytes(const char* hex)
{
    // A null command gives an empty array, and so does the "" that some pollingOn entries hold.
    // Otherwise each pair of hex digits becomes one byte.
    return hex ? QByteArray::fromHex(hex) : QByteArray();
}
