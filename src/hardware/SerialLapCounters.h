#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPort;

/// The driver of one lap counter or tag reader on one serial port: collects the bytes the
/// device sends, hands them to the reader of the configured make, and raises DetectedUIDs
/// for every passing.
class SerialLapCounters : public QObject
{
    Q_OBJECT

public:
    explicit SerialLapCounters(QObject* parent = nullptr);
    ~SerialLapCounters() override;

    /// Routes bytes that arrived on the port by make; the port's readyRead ends here, and tests
    /// call it directly to play a device without a port.
    void dispatchData(const QByteArray& bytes);

    /// Hex text of raw bytes: two upper-case digits per byte, separated by single blanks.
    static QString convertToHex(const QByteArray& bytes);

    QString commandmode = QStringLiteral("none");
    QString hardwaretype;
    QString hardwareversion = QStringLiteral("00");

    /// Bytes received and not yet consumed by a reader (read-only view for tests).
    const QByteArray& pendingBytes() const
    {
        return buffer;
    }

signals:
    /// One passing: the code and the device's time in microseconds (0 when it gives none).
    void DetectedUIDs(const QString& uid, double time);
    /// The reader's make and its version as two hex digits.
    void ReaderVersion(const QString& hardwaretype, const QString& version);

private:
    // One reader per make; each consumes from the front of buffer and leaves an incomplete
    // record there for the next read.
    void ReadAMB20Data();
    void ReadAMBrcData();
    void ReadDCDData();
    void ReadBMDIOData();
    void ReadGiroZData();
    void ReadGKA9805Data();
    void ReadILapData();
    void ReadKyoshoICData();
    void ReadLapZData();
    void ReadRobitronicData();
    void ReadS6350Data(const QByteArray& bytes);
    void ReadTrackmateData();
    void ReadWanhaRacingData();

    QStringList assembledhex;
    QByteArray buffer;
    bool processing = false;
};
