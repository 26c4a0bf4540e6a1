/*
 * Talks to the tag reader over a serial port fixed at 8 data bits, no parity, one stop bit and no
 * flow control. Each request writes one ready-made tiS6350 frame. Each readyRead batch is added to
 * a buffer that tiS6350::readReplies drains, and what it decodes goes out as version and tag
 * signals. A port error is handled through takePortFailure with the opening's generation and the
 * failed flag, and that flag also silences later writes.
 */
#include "raceday/TagReaderLink.h"

#include <QSerialPort>

#include "hardware/PortFailure.h"
#include "hardware/SerialLapCounters.h"
#include "hardware/tiS6350.h"

static_assert(TagReaderLink::kBufferBound == SerialLapCounters::kBufferBound,
              "the reply reader keeps to the driver's bound");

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
    // An empty location is refused before any open and reported as "no port"; clearError resets
    // the port's error state after a failed open.
    if (location.isEmpty() || !m_port->open(QIODevice::ReadWrite)) {
        m_lastError = location.isEmpty() ? QStringLiteral("no port") : m_port->errorString();
        m_port->clearError();
        return false;
    }
    m_failed = false;
    // A successful open clears the failed flag and bumps the generation that onPortError hands to
    // takePortFailure.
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
    // With nothing pending this returns true at once; otherwise it blocks until the bytes leave or
    // msecs pass.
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
    // portFailed goes out only when takePortFailure returns true, with the error text m_lastError
    // holds after that call.
    if (takePortFailure(*m_port, this, m_openGeneration, m_failed, m_lastError)) {
        emit portFailed(QStringLiteral("The tag reader port %1 has stopped working and was closed: %2")
                            .arg(m_port->portName(), m_lastError));
    }
}

void TagReaderLink::dataArrived(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    const ScanResult found = scan(m_buffer);
    // Signals go out once the buffer is consistent again: a handler may run the event loop.
    for (const QString& version : found.versions) {
        emit versionRead(version);
    }
    // Raised only when at least one tag decoded, so the list is never empty.
    if (!found.tags.isEmpty()) {
        emit tagsRead(found.tags, found.silenceId);
    }
}
