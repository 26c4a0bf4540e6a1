#include "hardware/SerialLapCounters.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <array>

#include "hardware/PortFailure.h"
#include "hardware/tiS6350.h"

namespace {

// Commands of the makes, byte for byte.
const QByteArray kKyoshoStart = QByteArray::fromHex("31040134");
const QByteArray kKyoshoStop = QByteArray::fromHex("320331");
const QByteArray kKyoshoInventory = QByteArray::fromHex("350336");
const QByteArray kRobitronicStart = QByteArray::fromHex("03B901");
const QByteArray kRobitronicRestart = QByteArray::fromHex("03B002");
const QByteArray kGka9805Start = QByteArray::fromHex("7CFFFF01087D");
const QByteArray kILapReporting = QByteArray::fromHex("01250D0A");
const QByteArray kTrackmateReporting = QByteArray::fromHex("013F2C3230322C302C31312C0D0A");
const QByteArray kLapZStart = QByteArray::fromHex("235324");
const QByteArray kLapZStop = QByteArray::fromHex("234624");
const QByteArray kDcdRestart = QByteArray::fromHex("310D");

constexpr qint32 kDefaultBaud = 57600;

bool sameMake(const QString& a, const char* b)
{
    // Runs for every read of the port, once per make of the table. Two ASCII first letters
    // that differ with bit 0x20 set differ in any case, which rules out most makes at once;
    // anything else goes to the full comparison.
    const char16_t first = a.isEmpty() ? 0 : a.front().unicode();
    if (first != 0 && first < 0x80 && (first | 0x20) != (static_cast<unsigned char>(b[0]) | 0x20)) {
        return false;
    }
    const QLatin1String make(b);
    return a.size() == make.size() && (a == make || a.compare(make, Qt::CaseInsensitive) == 0);
}

enum class Start
{
    Nothing,
    ReaderVersion,
    Polling,
};

struct MakeSettings
{
    const char* make;
    qint32 baud;
    Start start;
};

// Speed and start of reporting per make, first match wins; other makes keep the speed.
constexpr std::array<MakeSettings, 14> kMakes{{
    {"CoreSpeedway", 57600, Start::ReaderVersion},
    {"CoreSpeedway i166", 57600, Start::ReaderVersion},
    {"AMB20", 9600, Start::Nothing},
    {"Kyosho IC", 38400, Start::Polling},
    {"Robitronic", 38400, Start::Polling},
    {"I-Lap", 9600, Start::Polling},
    {"WanhaRacing", 115200, Start::Nothing},
    {"GKA9805", 9600, Start::Polling},
    {"GiroZ USB", 115200, Start::Polling},
    {"Trackmate", 9600, Start::Polling},
    {"AMBrc", 9600, Start::Polling},
    {"Brenmoor Dio", 115200, Start::Polling},
    {"DCD TimeR", 115200, Start::Polling},
    {"LapZ", 19200, Start::Polling},
}};

const MakeSettings* settingsOf(const QString& make)
{
    for (const MakeSettings& row : kMakes) {
        if (sameMake(make, row.make)) {
            return &row;
        }
    }
    return nullptr;
}

struct ReaderRoute
{
    const char* make;
    void (SerialLapCounters::*reader)();
};

} // namespace

SerialLapCounters::SerialLapCounters(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    m_port->setBaudRate(kDefaultBaud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    connect(m_port, &QSerialPort::readyRead, this, &SerialLapCounters::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialLapCounters::onPortError);
}

SerialLapCounters::~SerialLapCounters() = default;

bool SerialLapCounters::isTiMake() const
{
    return sameMake(hardwaretype, "CoreSpeedway") || sameMake(hardwaretype, "CoreSpeedway i166");
}

// ---- The port ----

bool SerialLapCounters::selfOpen(const QString& portName, const QString& make)
{
    if (make.isEmpty()) {
        return false;
    }
    hardwaretype = make;
    if (portName.isEmpty()) {
        return false;
    }
    // A reopen of the open port starts afresh rather than failing as "already open".
    if (m_port->isOpen()) {
        m_port->close();
    }
    const MakeSettings* settings = settingsOf(make);
    if (settings != nullptr) {
        m_port->setBaudRate(settings->baud);
    }
    m_port->setPortName(portName);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_lastError = m_port->errorString();
        m_port->clearError();
        return false;
    }
    m_portFailed = false;
    ++m_openGeneration;
    m_lastError.clear();

    if (settings != nullptr) {
        switch (settings->start) {
        case Start::ReaderVersion:
            writeBytes(tiS6350::kReaderVersion);
            break;
        case Start::Polling:
            polling(true);
            break;
        case Start::Nothing:
            break;
        }
    }
    return true;
}

bool SerialLapCounters::selfOpen(const QSerialPortInfo& port, const QString& make)
{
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
    return m_port->write(bytes) == bytes.size();
}

void SerialLapCounters::onPortError()
{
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

    if (isTiMake()) {
        ReadS6350Data(bytes);
        return;
    }
    for (const ReaderRoute& route : kReaders) {
        if (sameMake(hardwaretype, route.make)) {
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
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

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
    commandmode = QStringLiteral("version");
    if (isTiMake()) {
        writeBytes(tiS6350::kReaderVersion);
    }
}

void SerialLapCounters::initialize()
{
    QByteArray command;
    QString mode = QStringLiteral("polling");
    if (isTiMake()) {
        command = tiS6350::kInitialise;
        mode = QStringLiteral("init");
    } else if (sameMake(hardwaretype, "I-Lap")) {
        command = kILapReporting;
    } else if (sameMake(hardwaretype, "Trackmate") || sameMake(hardwaretype, "AMBrc")) {
        command = kTrackmateReporting;
    } else if (sameMake(hardwaretype, "LapZ")) {
        command = kLapZStart;
    } else {
        return;
    }
    commandmode = mode;
    writeBytes(command);
}

void SerialLapCounters::inv1Slot()
{
    if (isTiMake()) {
        commandmode = QStringLiteral("inventory");
        writeBytes(tiS6350::kInventoryOneSlot);
    } else if (sameMake(hardwaretype, "Kyosho IC")) {
        commandmode = QStringLiteral("inventory");
        writeBytes(kKyoshoInventory);
    }
}

void SerialLapCounters::invAllSlots()
{
    if (isTiMake()) {
        commandmode = QStringLiteral("inventory");
        writeBytes(tiS6350::kInventoryAllSlots);
    } else if (sameMake(hardwaretype, "Kyosho IC")) {
        commandmode = QStringLiteral("inventory");
        inv1Slot();
    }
}

void SerialLapCounters::polling(bool on)
{
    if (!on) {
        QByteArray stop;
        if (sameMake(hardwaretype, "Kyosho IC")) {
            stop = kKyoshoStop;
        } else if (sameMake(hardwaretype, "LapZ")) {
            stop = kLapZStop;
        } else {
            return;
        }
        commandmode = QStringLiteral("none");
        writeBytes(stop);
        buffer.clear();
        return;
    }

    QByteArray start;
    if (sameMake(hardwaretype, "Kyosho IC")) {
        start = kKyoshoStart;
    } else if (sameMake(hardwaretype, "GKA9805")) {
        start = kGka9805Start;
    } else if (sameMake(hardwaretype, "I-Lap")) {
        start = kILapReporting;
    } else if (sameMake(hardwaretype, "Trackmate") || sameMake(hardwaretype, "AMBrc")) {
        start = kTrackmateReporting;
    } else if (sameMake(hardwaretype, "LapZ")) {
        start = kLapZStart;
    } else if (sameMake(hardwaretype, "Robitronic")) {
        buffer.clear();
        commandmode = QStringLiteral("polling");
        // The decoder wants its start three times, each sent before the next is written.
        writeBytes(kRobitronicStart);
        waitForBytesWritten();
        writeBytes(kRobitronicStart);
        waitForBytesWritten();
        writeBytes(kRobitronicStart);
        return;
    } else if (!(sameMake(hardwaretype, "GiroZ USB") || sameMake(hardwaretype, "Brenmoor Dio") ||
                 sameMake(hardwaretype, "DCD TimeR"))) {
        return;
    }
    buffer.clear();
    commandmode = QStringLiteral("polling");
    if (!start.isEmpty()) {
        writeBytes(start);
    }
}

void SerialLapCounters::resetTimer()
{
    QByteArray command;
    if (sameMake(hardwaretype, "Robitronic")) {
        command = kRobitronicRestart;
    } else if (sameMake(hardwaretype, "I-Lap")) {
        command = kILapReporting;
    } else if (sameMake(hardwaretype, "Trackmate") || sameMake(hardwaretype, "AMBrc")) {
        command = kTrackmateReporting;
    } else if (sameMake(hardwaretype, "DCD TimeR")) {
        // The buffer stays: the synchronisation line may already be on its way.
        commandmode = QStringLiteral("init");
        writeBytes(kDcdRestart);
        return;
    } else if (sameMake(hardwaretype, "LapZ")) {
        command = kLapZStart;
    } else {
        return;
    }
    buffer.clear();
    commandmode = QStringLiteral("polling");
    writeBytes(command);
}

// ---- TI S6350 frames ----

void SerialLapCounters::silenceTag(const QByteArray& uid)
{
    if (hardwareversion == QLatin1String("09") || uid.size() != tiS6350::kUidBytes) {
        return;
    }
    QByteArray frame = tiS6350::kStayQuietHead + uid;
    frame += tiChecksum(frame);
    writeBytes(frame);
}

QByteArray SerialLapCounters::tiChecksum(const QByteArray& bytes)
{
    return tiS6350().checksum(bytes);
}
