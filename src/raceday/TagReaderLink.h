#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "hardware/tiS6350.h"

class QSerialPort;

/// The primary port of the two TI S6350 makes ("CoreSpeedway", "CoreSpeedway i166"): the reader
/// answers only when asked, so the link writes the requests and decodes the replies itself.
///
/// Replies are collected as raw bytes. A tag reply counts only when its length is possible and
/// its block check is right; a damaged start is skipped, so the replies behind it still decode.
/// The collected bytes never exceed kBufferBound. A port error closes the port and raises
/// portFailed once; requests to a closed or failed port are dropped.
class TagReaderLink : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 kBaudRate = 57600;
    /// Largest number of received bytes kept while no reply completes.
    static constexpr qsizetype kBufferBound = 4096;

    /// One tag of a reply, and what one pass over the collected bytes found: the reader's own
    /// types, so the secondary port's driver reads replies by the same rule.
    using Tag = tiS6350::Tag;
    using ScanResult = tiS6350::Replies;

    explicit TagReaderLink(QObject* parent = nullptr);
    ~TagReaderLink() override;

    /// The serial port the link reads (the window's "Serial1").
    QSerialPort* serialPort() const
    {
        return m_port;
    }

    /// Opens the port (a system location or device path) at 57600 baud, closing it first when
    /// open. False when it does not open; errorString() says why.
    bool open(const QString& location);
    void close();
    bool isOpen() const;
    QString portName() const;
    QString errorString() const;

    /// Requests, each one whole frame in one write.
    void requestVersion();
    void inventoryOneSlot();
    void inventoryAllSlots();
    /// The addressed Stay Quiet request for a tag's 8 raw id bytes; other lengths send nothing.
    void silenceTag(const QByteArray& rawId);
    /// The initialise frame that brings the reader to rest after a race.
    void initialise();
    /// Waits (at most msecs) until everything written has left; false on a closed port.
    bool waitForBytesWritten(int msecs);
    /// Drops the collected bytes and whatever the port has received and not yet delivered;
    /// requests on their way out still go.
    void discardInput();

    /// Handles bytes as if they had arrived on the port (the port's data event ends here).
    void dataArrived(const QByteArray& bytes);

    /// Decodes the complete replies at the front of `buffer` and removes them with every byte
    /// before them; bytes of a reply still arriving stay. Also keeps the buffer bounded.
    static ScanResult scan(QByteArray& buffer)
    {
        return tiS6350::readReplies(buffer);
    }

    /// The collected bytes not yet decoded (read-only, for tests).
    const QByteArray& pending() const
    {
        return m_buffer;
    }

signals:
    /// The tags of one data event, never empty; `silenceId` is empty when no id can be silenced.
    void tagsRead(const QVector<TagReaderLink::Tag>& tags, const QByteArray& silenceId);
    /// The reader's version byte as two hex digits.
    void versionRead(const QString& version);
    /// The open port failed and has been closed; raised once per opening.
    void portFailed(const QString& message);

private:
    void write(const QByteArray& frame);
    void onPortError();

    QSerialPort* m_port = nullptr;
    QByteArray m_buffer;
    bool m_failed = false;
    quint64 m_openGeneration = 0;
    QString m_lastError;
};
