#pragma once

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "RaceFixture.h"
#include "TagReaderFrames.h"
#include "hardware/SerialLapCounters.h"
#include "hardware/tiS6350.h"
#include "raceday/LapInput.h"

// Frames of a TI S6350 reader, and a reader played on the device end of a pty.

/// Two tags' ids.
const QByteArray kIdA = hexBytes("11223344556677E0");
const QByteArray kIdB = hexBytes("A1B2C3D4E5F60718");

/// The code of a tag: its raw id bytes (least significant first) as hex, most significant first.
inline QString tagCode(const QByteArray& rawId)
{
    QByteArray reversed = rawId;
    std::reverse(reversed.begin(), reversed.end());
    return QString::fromLatin1(reversed.toHex().toUpper());
}

/// A tag reply with one block per id, in order, and a right block check.
inline QByteArray tagReply(const QList<QByteArray>& rawIds)
{
    QByteArray frame = hexBytes("01000000000060") + hexBytes("A1A2A3A4");
    for (const QByteArray& id : rawIds) {
        frame += hexBytes("B1B2") + id;
    }
    const int length = int(frame.size()) + 2;
    frame[1] = char(length & 0xFF);
    frame[2] = char(length >> 8);
    return frame + tiS6350().checksum(frame);
}

/// The eleven bytes a reader answers its version request with.
inline QByteArray versionReply(const char* version)
{
    return hexBytes("010B00000000F00000") + hexBytes(version) + hexBytes("00");
}

/// A TI S6350 reader on the device end of a pty: answers each inventory request with the next
/// queued tag (or with an empty reply), answers the version request, and records the rest.
class FakeTagReader
{
public:
    explicit FakeTagReader(PtyPair& pty, const char* version = "07")
        : m_pty(pty)
        , m_version(version)
    {}

    /// Reads what has arrived and answers every whole request.
    void serve()
    {
        char chunk[512];
        ssize_t n = 0;
        while (m_pty.deviceFd() >= 0 && (n = ::read(m_pty.deviceFd(), chunk, sizeof chunk)) > 0) {
            m_in.append(chunk, n);
        }
        for (;;) {
            while (!m_in.isEmpty() && m_in.at(0) != '\x01') {
                m_in.remove(0, 1);
            }
            if (m_in.size() < 3) {
                return;
            }
            const int length = quint8(m_in.at(1)) | quint8(m_in.at(2)) << 8;
            if (m_in.size() < length) {
                return;
            }
            const QByteArray frame = m_in.left(length);
            m_in.remove(0, length);
            requests.append(frame);
            answer(frame);
        }
    }

    /// Tags to report, one per inventory request.
    std::deque<QByteArray> queue;
    /// Runs before a queued tag is reported (to move a fake clock, say).
    std::function<void()> beforeTag;
    /// Every whole request received, in order.
    QList<QByteArray> requests;
    int inventories = 0;
    QList<QByteArray> silenced;

    int count(const QByteArray& request) const
    {
        return int(std::count(requests.begin(), requests.end(), request));
    }

private:
    void answer(const QByteArray& frame)
    {
        if (frame == kOneSlot || frame == kAllSlots) {
            ++inventories;
            if (queue.empty()) {
                m_pty.writeDevice(tagReply({}));
                return;
            }
            if (beforeTag) {
                beforeTag();
            }
            m_pty.writeDevice(tagReply({queue.front()}));
            queue.pop_front();
        } else if (frame == kVersionRequest) {
            m_pty.writeDevice(versionReply(m_version));
        } else if (frame.startsWith(tiS6350::kStayQuietHead) && frame.size() == 20) {
            silenced.append(frame.mid(10, 8));
        }
    }

    PtyPair& m_pty;
    const char* m_version;
    QByteArray m_in;
};

/// The race fixture with a lap input on its race object.
class LapInputFixture : public RaceFixture
{
protected:
    LapInputFixture()
        : input(std::make_unique<LapInput>(race(), *prefs, &db()))
    {
        prefs->hardwareType = QStringLiteral("Keyboard");
    }

    ~LapInputFixture() override
    {
        input.reset();
    }

    QTimer* timer(const char* name)
    {
        return input->findChild<QTimer*>(QLatin1String(name));
    }

    /// A passing as the primary or secondary driver raises it.
    void primaryPassing(const QString& code, double time)
    {
        emit input->primaryCounter()->DetectedUIDs(code, time);
    }

    void secondaryPassing(const QString& code, double time)
    {
        emit input->secondaryCounter()->DetectedUIDs(code, time);
    }

    /// Puts a racer into racer_table and returns its racer_id.
    int storeRacer(const QString& name, const QString& uid, bool enabled)
    {
        db().sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled) VALUES (?, ?, ?);"),
                        {name, uid, enabled ? 1 : 0});
        const int id = int(db().lastRowId());
        db().commit();
        return id;
    }

    /// Runs the event loop until the queued notices are shown.
    void settle(int ms = 100)
    {
        PtyPair::spin(ms);
    }

    std::unique_ptr<LapInput> input;
};

inline std::string str(const QString& text)
{
    return text.toStdString();
}
