#include "raceday/TagReaderLink.h"

#include <QSerialPort>

#include "hardware/SerialLapCounters.h"
#include "hardware/tiS6350.h"

namespace {

constexpr quint8 kStart = 0x01;
constexpr quint8 kTagReply = 0x60;
constexpr quint8 kVersionReply = 0xF0;
constexpr qsizetype kCommandAt = 6;
constexpr qsizetype kVersionAt = 9;
/// The version reply is taken as eleven bytes, once a byte behind them shows it has ended.
constexpr qsizetype kVersionReplyBytes = 11;
/// Where the blocks of a tag reply begin: per tag 2 bytes, then its 8 id bytes.
constexpr qsizetype kBlocksAt = 11;
constexpr int kIdBytes = 8;
constexpr int kBlockBytes = 10;
constexpr int kCheckBytes = 2;
constexpr int kSmallestFrame = 9;
/// A sixteen-slot inventory reply with a tag in every slot.
constexpr int kLargestReply = int(kBlocksAt) + 16 * kBlockBytes + kCheckBytes;

static_assert(TagReaderLink::kBufferBound == SerialLapCounters::kBufferBound,
              "boundBuffer keeps to the driver's bound");

quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return quint8(bytes.at(i));
}

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

/// The last two bytes are the XOR of all before them and its complement.
bool blockCheckIsRight(const QByteArray& frame)
{
    quint8 x = 0;
    for (qsizetype i = 0; i < frame.size() - kCheckBytes; ++i) {
        x ^= byteAt(frame, i);
    }
    return byteAt(frame, frame.size() - 2) == x && byteAt(frame, frame.size() - 1) == quint8(x ^ 0xFF);
}

/// The tags of a whole reply, from its last block to its first.
void decodeBlocks(const QByteArray& frame, TagReaderLink::ScanResult& result)
{
    QString code;
    QByteArray raw;
    int count = 0;
    const qsizetype firstTag = result.tags.size();
    for (qsizetype j = frame.size() - 1 - kCheckBytes; j >= kBlocksAt; --j) {
        code += hexByte(byteAt(frame, j));
        raw.prepend(frame.at(j));
        if (++count == kIdBytes) {
            result.tags.append({code, raw});
            code.clear();
            raw.clear();
            count = 0;
            if (j - 1 > kBlocksAt) {
                j -= kBlockBytes - kIdBytes; // the two bytes ahead of each id
            }
        }
    }
    if (result.silenceId.isEmpty() && result.tags.size() > firstTag) {
        result.silenceId = result.tags.last().rawId; // the reply's first block
    }
}

} // namespace

TagReaderLink::TagReaderLink(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    m_port->setBaudRate(kBaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    connect(m_port, &QSerialPort::readyRead, this, [this] { dataArrived(m_port->readAll()); });
    connect(m_port, &QSerialPort::errorOccurred, this, &TagReaderLink::onPortError);
}

TagReaderLink::~TagReaderLink() = default;

bool TagReaderLink::open(const QString& location)
{
    close();
    m_port->setPortName(location);
    m_port->setBaudRate(kBaudRate);
    if (location.isEmpty() || !m_port->open(QIODevice::ReadWrite)) {
        m_lastError = location.isEmpty() ? QStringLiteral("no port") : m_port->errorString();
        m_port->clearError();
        return false;
    }
    m_failed = false;
    ++m_openGeneration;
    m_lastError.clear();
    return true;
}

void TagReaderLink::close()
{
    if (m_port->isOpen()) {
        m_port->close();
    }
}

bool TagReaderLink::isOpen() const
{
    return m_port->isOpen() && !m_failed;
}

QString TagReaderLink::portName() const
{
    return m_port->portName();
}

QString TagReaderLink::errorString() const
{
    return m_lastError;
}

void TagReaderLink::write(const QByteArray& frame)
{
    if (!isOpen() || frame.isEmpty()) {
        return;
    }
    m_port->write(frame);
}

void TagReaderLink::requestVersion()
{
    write(tiS6350::kReaderVersion);
}

void TagReaderLink::inventoryOneSlot()
{
    write(tiS6350::kInventoryOneSlot);
}

void TagReaderLink::inventoryAllSlots()
{
    write(tiS6350::kInventoryAllSlots);
}

void TagReaderLink::silenceTag(const QByteArray& rawId)
{
    write(tiS6350().stayQuietFrame(rawId));
}

void TagReaderLink::initialise()
{
    write(tiS6350::kInitialise);
}

bool TagReaderLink::waitForBytesWritten(int msecs)
{
    if (!isOpen()) {
        return false;
    }
    return m_port->bytesToWrite() == 0 || m_port->waitForBytesWritten(msecs);
}

void TagReaderLink::discardInput()
{
    m_buffer.clear();
    if (isOpen()) {
        m_port->clear(QSerialPort::Input);
    }
}

void TagReaderLink::onPortError()
{
    if (m_port->error() == QSerialPort::NoError) {
        return;
    }
    m_lastError = m_port->errorString();
    // Failures of an open attempt are the opener's to report; a failed port reports once.
    if (!m_port->isOpen() || m_failed) {
        return;
    }
    m_failed = true;
    // A hung-up line raises errors in a loop until the port closes; the close waits for the
    // next pass of the event loop because the port is still inside its own notifier here.
    const quint64 generation = m_openGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_openGeneration && m_port->isOpen()) {
                m_port->close();
                m_port->clearError();
            }
        },
        Qt::QueuedConnection);
    emit portFailed(QStringLiteral("The tag reader port %1 has stopped working and was closed: %2")
                        .arg(m_port->portName(), m_lastError));
}

void TagReaderLink::dataArrived(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    const ScanResult found = scan(m_buffer);
    // Signals go out once the buffer is consistent again: a handler may run the event loop.
    for (const QString& version : found.versions) {
        emit versionRead(version);
    }
    if (!found.tags.isEmpty()) {
        emit tagsRead(found.tags, found.silenceId);
    }
}

TagReaderLink::ScanResult TagReaderLink::scan(QByteArray& buffer)
{
    ScanResult result;
    // Set once a reply of possible length has begun whose rest has not arrived. Starts after it
    // may lie inside it, so only a whole reply with a right block check counts there.
    bool replyArriving = false;
    qsizetype i = 0;
    while (i < buffer.size()) {
        if (byteAt(buffer, i) != kStart) {
            ++i;
            continue;
        }
        if (i + kCommandAt >= buffer.size()) {
            break; // the command byte is still on the line
        }
        const quint8 command = byteAt(buffer, i + kCommandAt);
        if (command == kTagReply) {
            const int length = byteAt(buffer, i + 1) | byteAt(buffer, i + 2) << 8;
            if (length >= kSmallestFrame && length <= kLargestReply) {
                if (i + length <= buffer.size()) {
                    const QByteArray frame = buffer.mid(i, length);
                    if (blockCheckIsRight(frame)) {
                        decodeBlocks(frame, result);
                        buffer.remove(0, i + length);
                        replyArriving = false;
                        i = 0;
                        continue;
                    }
                } else {
                    replyArriving = true;
                }
            }
        } else if (command == kVersionReply && !replyArriving && i + kVersionReplyBytes < buffer.size()) {
            result.versions.append(hexByte(byteAt(buffer, i + kVersionAt)));
            buffer.remove(0, i + kVersionReplyBytes);
            i = 0;
            continue;
        }
        ++i;
    }
    SerialLapCounters::boundBuffer(buffer, QByteArray(1, char(kStart)));
    return result;
}
