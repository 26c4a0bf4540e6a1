#include "hardware/DLPIOR4.h"

#include <QSerialPort>

#include "core/Notifier.h"

namespace {

constexpr char kOn[] = {'1', '2', '3', '4'};
constexpr char kOff[] = {'Q', 'W', 'E', 'R'};
constexpr char kPresence = '\'';

} // namespace

DLPIOR4::DLPIOR4(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    m_port->setBaudRate(kBaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    connect(m_port, &QSerialPort::errorOccurred, this, &DLPIOR4::onPortError);
    connect(m_port, &QSerialPort::readyRead, this, &DLPIOR4::onReadyRead);
}

DLPIOR4::~DLPIOR4() = default;

void DLPIOR4::enablePort(const QString&, qint32 relay, const QString& state)
{
    if (relay < 1 || relay > 4) {
        return;
    }
    char command = 0;
    if (state.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0) {
        command = kOn[relay - 1];
    } else if (state.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) {
        command = kOff[relay - 1];
    } else {
        return;
    }
    m_port->setBaudRate(kBaudRate);
    if (!open()) {
        // The callers are the race clock's ticks: the notice waits for the tick to finish.
        GM_MsgBoxLater(QStringLiteral("error opening port"));
        return;
    }
    m_port->write(QByteArray(1, command));
}

bool DLPIOR4::ping(const QString&)
{
    m_port->setBaudRate(kBaudRate);
    if (!open()) {
        return false;
    }
    m_port->readAll(); // an answer counts only if it comes after the question
    m_pinging = true;
    m_port->write(QByteArray(1, kPresence));
    m_port->waitForBytesWritten(kPingWaitMs);
    if (m_port->bytesAvailable() == 0) {
        m_port->waitForReadyRead(kPingWaitMs);
    }
    m_pinging = false;
    if (!m_port->isOpen()) {
        return false;
    }
    const QByteArray answer = m_port->read(1);
    m_port->readAll();
    return answer.size() == 1 && (answer.at(0) == 'R' || answer.at(0) == 'r');
}

void DLPIOR4::setPortName(const QString& name)
{
    m_port->setPortName(name);
}

QString DLPIOR4::portName() const
{
    return m_port->portName();
}

void DLPIOR4::setBaudRate(qint32 baud)
{
    m_port->setBaudRate(baud);
}

qint32 DLPIOR4::baudRate() const
{
    return m_port->baudRate();
}

bool DLPIOR4::open()
{
    if (m_port->isOpen()) {
        return true;
    }
    if (m_port->portName().isEmpty()) {
        return false;
    }
    const bool ok = m_port->open(QIODevice::ReadWrite);
    if (!ok) {
        m_port->clearError();
    }
    return ok;
}

void DLPIOR4::close()
{
    if (m_port->isOpen()) {
        m_port->close();
    }
}

bool DLPIOR4::isOpen() const
{
    return m_port->isOpen();
}

QString DLPIOR4::errorString() const
{
    return m_port->errorString();
}

void DLPIOR4::onReadyRead()
{
    // The board speaks only when pinged; anything else would pile up unread.
    if (!m_pinging) {
        m_port->readAll();
    }
}

void DLPIOR4::onPortError()
{
    if (m_port->error() == QSerialPort::NoError || !m_port->isOpen()) {
        return;
    }
    // A hung-up line raises errors in a loop until closed; the next command reopens it.
    // The close waits for the next pass of the event loop: the port is inside its notifier.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_port->isOpen()) {
                m_port->close();
            }
        },
        Qt::QueuedConnection);
}
