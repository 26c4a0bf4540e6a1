/*
 * Drives one lap counter or tag reader on one serial port. Opening stores the make, applies its
 * baud rate and sends the make's opening command. Each readyRead batch goes through dispatchData:
 * a TI S6350 reader gets the raw bytes, and any other make's reader gets them appended to buffer.
 * Command methods look the make up in LapCounterMake, set commandmode (which the readers check)
 * and then write. Port errors pass through takePortFailure together with m_openGeneration and
 * m_portFailed, and no bytes are written while m_portFailed is set.
 */
#include "hardware/SerialLapCounters.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <array>

#include "hardware/LapCounterMakes.h"
#include "hardware/PortFailure.h"
#include "hardware/tiS6350.h"

namespace {

// Commands that belong to one make's reader rather than to the make table.
const QByteArray kKyoshoInventory = QByteArray::fromHex("350336");

// Only a make with a positive baud replaces this rate, so a make with none keeps whatever rate the
// port last had.
constexpr qint32 kDefaultBaud = 57600;

// Pairs a make's table name, compared with qstrcmp against LapCounterMake::name, with the member
// reader that consumes buffer for that make.
struct ReaderRoute
{
    const char* make;
    void (SerialLapCounters::*reader)();
};

} // namespace

// The port is a child of this object and is deleted with it; it starts at 8 data bits, no parity,
// one stop bit and no flow control.
SerialLapCounters::SerialLapCounters(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    m_port->setBaudRate(kDefaultBaud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // readyRead ends in dispatchData through onReadyRead; errorOccurred ends in onPortError.
    connect(m_port, &QSerialPort::readyRead, this, &SerialLapCounters::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialLapCounters::onPortError);
}

SerialLapCounters::~SerialLapCounters() = default;

bool SerialLapCounters::isTiMake() const
{
    return LapCounterMake::of(hardwaretype).tagReader;
}

// ---- The port ----

bool SerialLapCounters::selfOpen(const QString& portName, const QString& make)
{
    if (make.isEmpty()) {
        return false;
    }
    // The make is stored before the port name is checked, so a call with an empty port name still
    // changes hardwaretype.
    hardwaretype = make;
    if (portName.isEmpty()) {
        return false;
    }
    // A reopen of the open port starts afresh rather than failing as "already open".
    if (m_port->isOpen()) {
        m_port->close();
    }
    const LapCounterMake& settings = LapCounterMake::of(make);
    if (settings.baud > 0) {
        m_port->setBaudRate(settings.baud);
    }
    m_port->setPortName(portName);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_lastError = m_port->errorString();
        m_port->clearError();
        return false;
    }
    // A new generation lets a failure handled for an earlier opening be told apart from this one.
    m_portFailed = false;
    ++m_openGeneration;
    m_lastError.clear();

    // The make's table decides what is sent first: the TI version request, the polling start, or
    // nothing.
    switch (settings.openStart) {
    case OpenStart::ReaderVersion:
        writeBytes(tiS6350::kReaderVersion);
        break;
    case OpenStart::Polling:
        polling(true);
        break;
    case OpenStart::Nothing:
        break;
    }
    return true;
}

bool SerialLapCounters::selfOpen(const QSerialPortInfo& port, const QString& make)
{
    // A null info becomes an empty name, which returns false after storing the make.
    return selfOpen(port.isNull() ? QString() : port.systemLocation(), make);
}

void SerialLapCounters::close()
{
    if (m_port->isOpen()) {
        m_port->close();
    }
}

bool SerialLapCounters::isOpen() const
{
    return m_port->isOpen();
}

QString SerialLapCounters::portName() const
{
    return m_port->portName();
}

qint32 SerialLapCounters::baudRate() const
{
    return m_port->baudRate();
}

bool SerialLapCounters::waitForBytesWritten(int msecs)
{
    if (!m_port->isOpen() || m_portFailed) {
        return false;
    }
    return m_port->waitForBytesWritten(msecs);
}

bool SerialLapCounters::flush()
{
    if (!m_port->isOpen() || m_portFailed) {
        return false;
    }
    return m_port->flush();
}

QString SerialLapCounters::errorString() const
{
    return m_lastError;
}

bool SerialLapCounters::writeBytes(const QByteArray& bytes)
{
    // Commands to a port that never opened or has failed are dropped: nothing could reach the
    // device anyway, and a failed port must not be written again.
    if (!m_port->isOpen() || m_portFailed) {
        return false;
    }
    // A partial write or an error result (-1) both give false.
    return m_port->write(bytes) == bytes.size();
}

void SerialLapCounters::onPortError()
{
    // portFailed is raised only when takePortFailure reports a new failure, so a repeated error
    // does not raise it again.
    if (takePortFailure(*m_port, this, m_openGeneration, m_portFailed, m_lastError)) {
        emit portFailed(QStringLiteral("The lap counter port %1 has stopped working and was closed: %2")
                            .arg(m_port->portName(), m_lastError));
    }
}

void SerialLapCounters::onReadyRead()
{
    dispatchData(m_port->readAll());
}

// ---- The data event ----

void SerialLapCounters::dispatchData(const QByteArray& bytes)
{
    // The twelve makes that consume buffer; tag reader makes never reach this table.
    static constexpr std::array<ReaderRoute, 12> kReaders{{
        {"AMB20", &SerialLapCounters::ReadAMB20Data},
        {"Kyosho IC", &SerialLapCounters::ReadKyoshoICData},
        {"Robitronic", &SerialLapCounters::ReadRobitronicData},
        {"I-Lap", &SerialLapCounters::ReadILapData},
        {"WanhaRacing", &SerialLapCounters::ReadWanhaRacingData},
        {"GKA9805", &SerialLapCounters::ReadGKA9805Data},
        {"GiroZ USB", &SerialLapCounters::ReadGiroZData},
        {"Trackmate", &SerialLapCounters::ReadTrackmateData},
        {"AMBrc", &SerialLapCounters::ReadAMBrcData},
        {"Brenmoor Dio", &SerialLapCounters::ReadBMDIOData},
        {"DCD TimeR", &SerialLapCounters::ReadDCDData},
        {"LapZ", &SerialLapCounters::ReadLapZData},
    }};

    // Runs for every read of the port: the make is looked up once.
    const LapCounterMake* make = LapCounterMake::find(hardwaretype);
    // The TI parser gets only the new bytes and keeps its own state; buffer is left untouched.
    if (make && make->tagReader) {
        ReadS6350Data(bytes);
        return;
    }
    for (const ReaderRoute& route : kReaders) {
        // The bytes are appended before the reader runs, so the reader sees any incomplete record
        // left by the last read, followed by the new bytes.
        if (make && qstrcmp(make->name, route.make) == 0) {
            buffer.append(bytes);
            (this->*route.reader)();
            return;
        }
    }
    // No reader for this make ("Keyboard", a driver never opened): drop everything.
    buffer.clear();
}

QString SerialLapCounters::convertToHex(const QByteArray& bytes)
{
    // For the bytes 0x0a and 0xff this gives "0A FF".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// With kBufferBound 4096: a 5000-byte buffer whose last marker is at 4000 keeps its last 1000
// bytes. If that marker is at 500, the 4500-byte tail would still reach the bound, so everything
// goes. A marker at position 0, no marker, or an empty marker also clears the buffer.
void SerialLapCounters::boundBuffer(QByteArray& buf, const QByteArray& startMarker)
{
    if (buf.size() < kBufferBound) {
        return;
    }
    const qsizetype last = startMarker.isEmpty() ? -1 : buf.lastIndexOf(startMarker);
    if (last > 0 && buf.size() - last < kBufferBound) {
        buf.remove(0, last);
    } else {
        buf.clear();
    }
}

// ---- Commands ----

void SerialLapCounters::getReaderVersion()
{
    // The mode is set even when nothing is written, so a reader that is not a TI reader still sees
    // "version".
    commandmode = QStringLiteral("version");
    if (isTiMake()) {
        writeBytes(tiS6350::kReaderVersion);
    }
}

void SerialLapCounters::initialize()
{
    if (isTiMake()) {
        commandmode = QStringLiteral("init");
        writeBytes(tiS6350::kInitialise);
        return;
    }
    const LapCounterMake& make = LapCounterMake::of(hardwaretype);
    // A make without a race start command leaves commandmode as it was.
    if (make.raceStart == nullptr) {
        return;
    }
    commandmode = QStringLiteral("polling");
    writeBytes(LapCounterMake::bytes(make.raceStart));
}

void SerialLapCounters::resumeReporting()
{
    // The device has kept reporting through the pause. Where its start bytes also restart its
    // clock, sending them again would set the device times of the running race back to zero.
    if (LapCounterMake::of(hardwaretype).startRestartsClock()) {
        return;
    }
    initialize();
}

void SerialLapCounters::inv1Slot()
{
    if (isTiMake()) {
        commandmode = QStringLiteral("inventory");
        writeBytes(tiS6350::kInventoryOneSlot);
    } else if (LapCounterMake::of(hardwaretype).is(QStringLiteral("Kyosho IC"))) {
        commandmode = QStringLiteral("inventory");
        writeBytes(kKyoshoInventory);
    }
}

void SerialLapCounters::invAllSlots()
{
    if (isTiMake()) {
        commandmode = QStringLiteral("inventory");
        writeBytes(tiS6350::kInventoryAllSlots);
    } else if (LapCounterMake::of(hardwaretype).is(QStringLiteral("Kyosho IC"))) {
        commandmode = QStringLiteral("inventory");
        // A Kyosho IC decoder has only one inventory command, so asking for all slots sends the
        // same bytes as inv1Slot.
        inv1Slot();
    }
}

void SerialLapCounters::polling(bool on)
{
    const LapCounterMake& make = LapCounterMake::of(hardwaretype);
    if (!on) {
        if (make.pollingOff == nullptr) {
            return;
        }
        commandmode = QStringLiteral("none");
        writeBytes(LapCounterMake::bytes(make.pollingOff));
        // Clearing after the stop command drops any partial record, so a later start cannot join
        // it to new bytes.
        buffer.clear();
        return;
    }
    if (make.pollingOn == nullptr) {
        return;
    }
    // Cleared before the mode changes, so a reader never parses bytes left over from before
    // reporting began.
    buffer.clear();
    commandmode = QStringLiteral("polling");
    const QByteArray start = LapCounterMake::bytes(make.pollingOn);
    if (start.isEmpty()) {
        return;
    }
    // A make that wants its start more than once gets each sent before the next is written.
    for (int i = 0; i < make.pollingOnRepeats; ++i) {
        if (i > 0) {
            waitForBytesWritten();
        }
        writeBytes(start);
    }
}

void SerialLapCounters::resetTimer()
{
    const LapCounterMake& make = LapCounterMake::of(hardwaretype);
    if (make.clockRestart == nullptr) {
        return;
    }
    // For a make whose restart answers, "init" makes its reader look for the synchronisation reply
    // instead of passings.
    if (make.restartAnswers) {
        // The buffer stays: the synchronisation line may already be on its way.
        commandmode = QStringLiteral("init");
    } else {
        buffer.clear();
        commandmode = QStringLiteral("polling");
    }
    writeBytes(LapCounterMake::bytes(make.clockRestart));
}

// ---- TI S6350 frames ----

void SerialLapCounters::silenceTag(const QByteArray& uid)
{
    if (hardwareversion == QLatin1String("09") || uid.size() != tiS6350::kUidBytes) {
        return;
    }
    // The block check is computed over the head and the UID together and then appended to the
    // frame.
    QByteArray frame = tiS6350::kStayQuietHead + uid;
    frame += tiChecksum(frame);
    writeBytes(frame);
}

QByteArray SerialLapCounters::tiChecksum(const QByteArray& bytes)
{
    // Built on a temporary tiS6350; no parser state of this driver is involved.
    return tiS6350().checksum(bytes);
}
