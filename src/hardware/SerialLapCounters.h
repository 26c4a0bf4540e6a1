#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPort;
class QSerialPortInfo;

/// The driver of one lap counter or tag reader on one serial port: collects the bytes the
/// device sends, hands them to the reader of the configured make, and raises DetectedUIDs
/// for every passing.
///
/// The driver owns its QSerialPort. A port error (a hang-up, an unplugged adapter) closes the
/// port at once and raises portFailed once; later commands to the closed port write nothing.
class SerialLapCounters : public QObject
{
    Q_OBJECT

public:
    /// Largest number of bytes (or hex entries) any buffer of the driver keeps; see boundBuffer.
    static constexpr qsizetype kBufferBound = 4096;
    /// How long a command waits for its bytes to leave before it gives up (milliseconds).
    static constexpr int kWriteWaitMs = 1000;

    explicit SerialLapCounters(QObject* parent = nullptr);
    ~SerialLapCounters() override;

    /// Opens the port for a make: stores the make (unless empty), sets the make's speed, opens
    /// the port and starts the make's reporting. An empty port name stands for a missing port.
    /// True when the port is open. Shows no message; the caller reports a false result.
    virtual bool selfOpen(const QString& portName, const QString& make);
    /// The same for a port of the system's list; a null info is a missing port.
    bool selfOpen(const QSerialPortInfo& port, const QString& make);

    /// Asks a TI S6350 reader for its version; sets commandmode "version" for every make.
    virtual void getReaderVersion();
    /// The command sent when a race starts.
    virtual void initialize();
    /// The command sent when a race resumes: the start command, unless it would also restart
    /// the device's clock in the middle of the race (the device has kept reporting anyway).
    virtual void resumeReporting();
    /// Asks a tag reader (or a Kyosho IC decoder) for the tags in its field, one slot.
    virtual void inv1Slot();
    /// The same with sixteen slots (a Kyosho IC decoder gets its one inventory command).
    virtual void invAllSlots();
    /// Switches the device's reporting on or off.
    virtual void polling(bool on);
    /// Restarts the device's own clock when the start count-down ends.
    virtual void resetTimer();

    /// Routes bytes that arrived on the port by make; the port's readyRead ends here, and tests
    /// call it directly to play a device without a port.
    void dispatchData(const QByteArray& bytes);

    /// Hex text of raw bytes: two upper-case digits per byte, separated by single blanks.
    static QString convertToHex(const QByteArray& bytes);

    /// Keeps a receive buffer bounded: once it holds kBufferBound bytes or more, only the bytes
    /// from the last start marker on stay (all of them go when no marker is left or the kept
    /// tail would still reach the bound). A device that babbles or a frame that never ends
    /// cannot grow memory for ever; a record that is still arriving survives.
    static void boundBuffer(QByteArray& buf, const QByteArray& startMarker);

    // The port, for the owner: close before a reopen, wait for a transmission, state.
    void close();
    bool isOpen() const;
    QString portName() const;
    qint32 baudRate() const;
    /// Waits (at most msecs) until everything written has left; false on a closed port.
    bool waitForBytesWritten(int msecs = kWriteWaitMs);
    bool flush();
    /// The text of the last port error (empty when none).
    QString errorString() const;

    QString commandmode = QStringLiteral("none");
    QString hardwaretype;
    QString hardwareversion = QStringLiteral("00");

    /// Bytes received and not yet consumed by a reader (read-only view for tests).
    const QByteArray& pendingBytes() const
    {
        return buffer;
    }

    /// The TI S6350 parser's list of received bytes (read-only view for tests).
    const QStringList& pendingHex() const
    {
        return assembledhex;
    }

signals:
    /// One passing: the code and the device's time in microseconds (0 when it gives none).
    void DetectedUIDs(const QString& uid, double time);
    /// The reader's make and its version as two hex digits.
    void ReaderVersion(const QString& hardwaretype, const QString& version);
    /// The open port failed and has been closed; raised once per opening, with a message for
    /// the race director.
    void portFailed(const QString& message);

private:
    /// Tests reach the private state through this class of their own.
    friend class SerialLapCountersProbe;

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

    /// Sends the addressed Stay Quiet frame for a tag's 8 raw UID bytes, unless the reader is
    /// version "09" or the code is not exactly 8 bytes.
    void silenceTag(const QByteArray& uid);
    /// The block check of a TI S6350 frame: the XOR of all bytes, then its complement.
    static QByteArray tiChecksum(const QByteArray& bytes);

    /// One plain write of a whole command; nothing is written to a closed or failed port.
    bool writeBytes(const QByteArray& bytes);
    void onReadyRead();
    void onPortError();
    bool isTiMake() const;

    QStringList assembledhex;
    QByteArray buffer;
    bool processing = false;

    QSerialPort* m_port = nullptr;
    /// Set by the first error of an opening; cleared by the next successful open.
    bool m_portFailed = false;
    /// Counts openings, so that a close queued for a failed opening spares a later one.
    quint64 m_openGeneration = 0;
    QString m_lastError;

    // ---- State of the make readers (add reader members below this line) ----

    /// DCD TimeR: the device time (milliseconds) of this driver's last synchronisation line.
    /// One per driver, so two such devices on two ports keep their own time base.
    double dcdSyncTime = 0;

    /// AMBrc and Trackmate share one record format and one parsing rule.
    void readAmbRcRecords();
    /// Start of a reader. A reader entered again while it works clears the flag and goes on only
    /// when at least fewestBytes wait in buffer; otherwise false and the reader returns.
    bool enterReader(qsizetype fewestBytes);
};
