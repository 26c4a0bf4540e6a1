#include <QSerialPort>
#include <QSignalSpy>
#include <vector>

#include <gtest/gtest.h>

#include "PtyPair.h"
#include "SerialLapCountersProbe.h"
#include "hardware/SerialLapCounters.h"
#include "hardware/tiS6350.h"

// The TI S6350 tag reader: the frames the program sends, the block check, and the reply parser,
// all against the real driver on a pseudo-terminal with the test playing the reader.

namespace {

QByteArray withCheck(QByteArray frame)
{
    return frame + tiS6350().checksum(frame);
}

/// An ISO/IEC 15693 reply carrying the given UIDs (wire order), each behind two other bytes.
QByteArray tagReply(const std::vector<QByteArray>& uids)
{
    const int length = 11 + 10 * int(uids.size()) + 2;
    QByteArray frame = hexBytes("01") + char(length & 0xFF) + char(length >> 8) + hexBytes("000000 60 00000000");
    for (const QByteArray& uid : uids) {
        frame += hexBytes("0000") + uid;
    }
    return withCheck(frame);
}

QByteArray stayQuiet(const QByteArray& uid)
{
    return withCheck(hexBytes("01140000000060112302") + uid);
}

const QByteArray kUidA = hexBytes("123456789ABC07E0");
const QString kCodeA = QStringLiteral("E007BC9A78563412");
const QByteArray kUidB = hexBytes("0F0E0D0C0B0A07E0");
const QString kCodeB = QStringLiteral("E0070A0B0C0D0E0F");

/// The reader end of a pty with a CoreSpeedway driver opened on the other end.
class TagReaderLine : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
        ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QStringLiteral("CoreSpeedway")));
        ASSERT_EQ(pty.readDevice(9).toHex(' '), hexBytes("010900000000F0F807").toHex(' '));
    }

    /// Sends each read but the last, waiting until the parser holds it (none of them completes
    /// a reply), so that each arrives as a read of its own.
    void playAllButLast(const std::vector<QByteArray>& reads)
    {
        qsizetype held = driver.pendingHex().size();
        for (size_t i = 0; i + 1 < reads.size(); ++i) {
            EXPECT_TRUE(pty.writeDevice(reads[i]));
            held += reads[i].size();
            EXPECT_TRUE(PtyPair::waitFor([&] { return driver.pendingHex().size() >= held; }));
        }
    }

    /// What the driver wrote back: `expected` bytes' worth, and whatever follows closely.
    QByteArray lineBytes(const QByteArray& expected)
    {
        QByteArray got = pty.readDevice(expected.size(), 2000);
        got += pty.drainDevice(40);
        return got;
    }

    PtyPair pty;
    SerialLapCounters driver;
};

} // namespace

TEST(TiS6350, BlockCheck)
{
    struct Case
    {
        QByteArray bytes;
        QByteArray check;
    };

    const std::vector<Case> cases{
        {{}, hexBytes("00FF")},
        {hexBytes("01090000 0000F0"), hexBytes("F807")},
        {hexBytes("010D0000 00006011 270100"), hexBytes("5BA4")},
        {hexBytes("01140000 00006011 2302 0102030405060708"), hexBytes("4DB2")},
        {hexBytes("F00F"), hexBytes("FF00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        EXPECT_EQ(tiS6350().checksum(c.bytes).toHex(), c.check.toHex());
        EXPECT_EQ(SerialLapCountersProbe::tiChecksum(c.bytes).toHex(), c.check.toHex());
    }
}

TEST(TiS6350, FrameWriterPutsWholeFramesOnThePort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    QSerialPort port;
    port.setPortName(pty.driverPath());
    const tiS6350 writer;

    // Nothing goes to a port that is not open, and nothing breaks.
    writer.inv1Slot(&port);
    writer.silenceTag(kUidA, nullptr);

    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    writer.inv1Slot(&port);
    EXPECT_EQ(pty.readDevice(13).toHex(' '), hexBytes("010D0000000060112701005BA4").toHex(' '));
    writer.invAllSlots(&port);
    EXPECT_EQ(pty.readDevice(13).toHex(' '), hexBytes("010D0000000060110701007B84").toHex(' '));
    writer.silenceTag(hexBytes("0102030405060708"), &port);
    EXPECT_EQ(pty.readDevice(20).toHex(' '), hexBytes("01140000000060112302 0102030405060708 4DB2").toHex(' '));

    // The frame's length field says 20: any other UID length would make a broken frame.
    writer.silenceTag(hexBytes("01020304050607"), &port);
    writer.silenceTag(hexBytes("010203040506070809"), &port);
    EXPECT_TRUE(pty.drainDevice(60).isEmpty());
}

TEST_F(TagReaderLine, DriverSilencesTagsUnlessTheReaderIsVersion09)
{
    struct Case
    {
        const char* version;
        QByteArray uid;
        QByteArray written;
    };

    const QByteArray raw = hexBytes("0100010001000100"); // start and zero bytes are not escaped
    const std::vector<Case> cases{
        {"00", kUidA, stayQuiet(kUidA)},
        {"07", raw, stayQuiet(raw)},
        {"09", kUidA, {}},
        {"07", hexBytes("01020304050607"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        driver.hardwareversion = QString::fromLatin1(c.version);
        SerialLapCountersProbe::silenceTag(driver, c.uid);
        EXPECT_EQ(lineBytes(c.written).toHex(' '), c.written.toHex(' '));
    }
}

// Replies from the reader, each row a sequence of reads. "line" is what the driver must send
// back (a Stay Quiet for the tag it decoded), "left" the number of bytes the parser keeps.
TEST_F(TagReaderLine, RepliesBecomePassingsAndVersions)
{
    struct Case
    {
        const char* name;
        const char* version;
        std::vector<QByteArray> reads;
        QStringList codes;
        QStringList versions;
        QByteArray line;
        qsizetype left;
    };

    const QByteArray one = tagReply({kUidA});
    const QByteArray versionReply = withCheck(hexBytes("010D00000000F0 0000 09 03"));
    const QByteArray version07 = withCheck(hexBytes("010D00000000F0 0000 07 03"));
    QByteArray badCheck = tagReply({kUidB});
    badCheck[badCheck.size() - 1] = char(badCheck.back() ^ 0x10);
    const QByteArray uidWithStart = hexBytes("1122334455010701"); // 01 among the reply's last bytes
    const QByteArray lengthZero = hexBytes("01000000000060 000000");
    const QByteArray lengthHuge = hexBytes("01FFFF00000060 000000");
    const std::vector<Case> cases{
        {"one tag", "00", {one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"one tag, reader 09", "09", {one}, {kCodeA}, {}, {}, 0},
        // However short the read that completes it, the decoded tag is the one silenced.
        {"split reply", "00", {one.left(10), one.mid(10)}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"split in three", "00", {one.left(3), one.mid(3, 4), one.mid(7)}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"two replies in one read", "00", {one + tagReply({kUidB})}, {kCodeA, kCodeB}, {}, stayQuiet(kUidA), 0},
        {"reply without tags", "00", {tagReply({})}, {}, {}, {}, 0},
        {"two tags, last first", "00", {tagReply({kUidA, kUidB})}, {kCodeB, kCodeA}, {}, stayQuiet(kUidA), 0},
        {"version 09", "00", {versionReply}, {}, {"09"}, {}, 2},
        // The Stay Quiet names the decoded tag wherever its reply lies in the read.
        {"junk ahead in the same read", "00", {hexBytes("555555") + one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"version and tag in one read", "00", {version07 + one}, {kCodeA}, {"07"}, stayQuiet(kUidA), 0},
        {"a 09 version ahead of the tag keeps it awake", "00", {versionReply + one}, {kCodeA}, {"09"}, {}, 0},
        {"a long read of noise silences nothing", "00", {QByteArray(40, '\x55')}, {}, {}, {}, 40},
        // A damaged reply is no passing; the good reply behind it sweeps it out.
        {"wrong check bytes", "00", {badCheck}, {}, {}, {}, 23},
        {"wrong check, then a good reply", "00", {badCheck, one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"start byte not yet followed by its command",
         "00",
         {QByteArray(20, '\x55') + hexBytes("010000")},
         {},
         {},
         {},
         23},
        {"stray bytes go with the next reply", "00", {hexBytes("5555"), one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        // A reply cut short is followed by a whole one: the new start is read with its own
        // length, and the cut bytes never make a code.
        {"frame start moves", "00", {one.left(12) + one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"frame start moves between reads",
         "00",
         {one.left(12) + one.left(10), one.mid(10)},
         {kCodeA},
         {},
         stayQuiet(kUidA),
         0},
        // The reader may put 01 anywhere in a UID or check byte: the reply is complete all the
        // same and is decoded at once, not after six more bytes.
        {"01 inside a complete reply",
         "00",
         {tagReply({uidWithStart})},
         {QStringLiteral("0107015544332211")},
         {},
         stayQuiet(uidWithStart),
         0},
        // A length no reply can have marks a stray 01; waiting for it would hold every later
        // reply back for ever.
        {"length 0 is no frame", "00", {lengthZero, one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
        {"length beyond the largest reply", "00", {lengthHuge, one}, {kCodeA}, {}, stayQuiet(kUidA), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialLapCountersProbe::assembledhex(driver).clear();
        driver.hardwareversion = QString::fromLatin1(c.version);
        QSignalSpy passings(&driver, &SerialLapCounters::DetectedUIDs);
        QSignalSpy versions(&driver, &SerialLapCounters::ReaderVersion);

        playAllButLast(c.reads);
        EXPECT_TRUE(pty.writeDevice(c.reads.back()));
        PtyPair::waitFor([&] {
            return passings.count() == c.codes.size() && versions.count() == c.versions.size() &&
                   driver.pendingHex().size() == c.left;
        });
        EXPECT_EQ(lineBytes(c.line).toHex(' ').toStdString(), c.line.toHex(' ').toStdString());

        QStringList codes;
        for (const QList<QVariant>& passing : passings) {
            codes << passing.at(0).toString();
            EXPECT_EQ(passing.at(1).toDouble(), 0.0);
        }
        EXPECT_EQ(codes.join(' ').toStdString(), c.codes.join(' ').toStdString());
        QStringList seen;
        for (const QList<QVariant>& version : versions) {
            EXPECT_EQ(version.at(0).toString(), "CoreSpeedway");
            seen << version.at(1).toString();
        }
        EXPECT_EQ(seen, c.versions);
        if (!c.versions.isEmpty()) {
            EXPECT_EQ(driver.hardwareversion, c.versions.last());
        }
        EXPECT_EQ(driver.pendingHex().size(), c.left);
        EXPECT_TRUE(driver.pendingBytes().isEmpty());
    }
}

// A reader that sends garbage for a long time cannot grow the parser's list without end, is
// not answered with Stay Quiet frames, and the first good reply afterwards still counts: plain
// noise, and a start claiming a long reply that never completes.
TEST_F(TagReaderLine, ListStaysBoundedUnderGarbage)
{
    for (const QByteArray& opening : {QByteArray(), hexBytes("01AD0000000060")}) {
        SCOPED_TRACE(opening.toHex().toStdString());
        SerialLapCountersProbe::assembledhex(driver).clear();
        QSignalSpy passings(&driver, &SerialLapCounters::DetectedUIDs);
        ASSERT_TRUE(pty.writeDevice(opening + QByteArray(1000, '\x55')));
        for (int i = 0; i < 5; ++i) {
            PtyPair::spin(20);
            ASSERT_TRUE(pty.writeDevice(QByteArray(1000, '\x02')));
        }
        EXPECT_TRUE(pty.drainDevice(100).isEmpty());
        EXPECT_LT(driver.pendingHex().size(), SerialLapCounters::kBufferBound);
        EXPECT_EQ(passings.count(), 0);

        ASSERT_TRUE(pty.writeDevice(tagReply({kUidA})));
        ASSERT_TRUE(PtyPair::waitFor([&] { return passings.count() == 1; }));
        EXPECT_EQ(passings.at(0).at(0).toString(), kCodeA);
        EXPECT_TRUE(driver.pendingHex().isEmpty());
        EXPECT_EQ(lineBytes(stayQuiet(kUidA)).toHex(' ').toStdString(), stayQuiet(kUidA).toHex(' ').toStdString());
    }
}

TEST_F(TagReaderLine, InventoryRequests)
{
    driver.inv1Slot();
    EXPECT_EQ(driver.commandmode, "inventory");
    EXPECT_EQ(pty.readDevice(13).toHex(' '), hexBytes("010D0000000060112701005BA4").toHex(' '));
    driver.invAllSlots();
    EXPECT_EQ(pty.readDevice(13).toHex(' '), hexBytes("010D0000000060110701007B84").toHex(' '));
}

// A passing handler may run the event loop (a notice box) and so take the next read before it
// returns: the parser must be done with its list by then.
TEST_F(TagReaderLine, AHandlerThatReadsAgainKeepsTheOrder)
{
    QStringList codes;
    QObject::connect(&driver, &SerialLapCounters::DetectedUIDs, [&](const QString& code, double) {
        codes << code;
        if (codes.size() == 1) {
            driver.dispatchData(tagReply({kUidB}));
        }
    });
    driver.dispatchData(tagReply({kUidA}) + tagReply({kUidA}));
    EXPECT_EQ(codes, QStringList({kCodeA, kCodeB, kCodeA}));
    EXPECT_TRUE(driver.pendingHex().isEmpty());
}
