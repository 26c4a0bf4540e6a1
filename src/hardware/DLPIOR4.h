#pragma once

#include <QObject>
#include <QString>

class QSerialPort;

/// A DLPIOR4 four-relay board on a serial port: each relay is switched by one character.
/// The owner sets the port's name and opens it; every command opens it again if needed.
/// A port error closes the port, so the next command tries to open it afresh.
class DLPIOR4 : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 kBaudRate = 9600;
    /// How long ping waits for the board's answer (milliseconds).
    static constexpr int kPingWaitMs = 250;

    explicit DLPIOR4(QObject* parent = nullptr);
    ~DLPIOR4() override;

    /// Switches `relay` (1 to 4) on for state "a", off for "b" (either case); anything else is
    /// ignored. `port` is the stored relay port, unused: the board talks on its own port. A
    /// port that will not open is reported with "error opening port", after the caller's turn.
    virtual void enablePort(const QString& port, qint32 relay, const QString& state);
    /// True when the board answers its presence check with "R" (either case).
    virtual bool ping(const QString& port);

    // The port, for the owner.
    void setPortName(const QString& name);
    QString portName() const;
    void setBaudRate(qint32 baud);
    qint32 baudRate() const;
    /// Opens the port for reading and writing; an open port stays as it is.
    bool open();
    void close();
    bool isOpen() const;
    QString errorString() const;

private:
    void onPortError();
    void onReadyRead();

    QSerialPort* m_port = nullptr;
    /// While ping waits for its answer, arriving bytes stay for it; otherwise they are dropped.
    bool m_pinging = false;
};
