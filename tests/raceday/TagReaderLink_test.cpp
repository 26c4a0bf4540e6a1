// The TI S6350 tag reader link: reply decoding (with the block check, length and resync rules)
// and the port, on a real pty.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "LapInputFixture.h"
#include "raceday/TagReaderLink.h"

namespace {

// A third 8-byte tag id alongside kIdA and kIdB, used where two distinct replies must be told
// apart.
const QByteArray kIdC = hexBytes("0102030405060708");

// One scan scenario: the chunks are fed to the link in turn, and after all of them the version
// texts, the pending bytes and the id from the last tagsRead must match.
struct ScanCase
{
    const char* name;
    // Each element is passed to dataArrived on its own, so a reply split across elements exercises
    // the wait for its remaining bytes.
    QList<QByteArray> chunks;
    /// Codes decoded after each chunk.
    QList<QStringList> codes;
    QStringList versions;
    // The bytes still pending after the last chunk, compared against link.pending().
    QByteArray left;
    // The raw id carried as tagsRead's second argument in the last emission; it stays empty when
    // no tagsRead was emitted.
    QByteArray silenceId = {};
};

// The last byte is XORed with 0x10, so the frame keeps its length but its block check no longer
// matches.
QByteArray withBadCheck(QByteArray frame)
{
    // The frame is taken by value, so the caller's good reply is left intact.
    frame[frame.size() - 1] = char(frame.back() ^ 0x10);
    return frame;
}

QList<ScanCase> scanCases()
{
    const QByteArray a = tagReply({kIdA});
    const QString codeA = tagCode(kIdA);
    const QString codeB = tagCode(kIdB);
    const QString codeC = tagCode(kIdC);
    // A tag reply for one id is 23 bytes long here (a split of 10 + 13); a left(22) prefix
    // therefore waits for its final byte, and it is kept in full as the pending bytes.
    return {
        {"one reply", {a}, {{codeA}}, {}, {}, kIdA},
        {"junk ahead of a reply goes with it", {hexBytes("FF0001") + a}, {{codeA}}, {}, {}, kIdA},
        {"a reply split 10 + 13 decodes with its last byte, and its tag is still silenced",
         {a.left(10), a.mid(10)},
         {{}, {codeA}},
         {},
         {},
         kIdA},
        {"two blocks: the later block first, the first block silenced",
         {tagReply({kIdA, kIdB})},
         {{codeB, codeA}},
         {},
         {},
         kIdA},
        {"two replies in one chunk, in order", {a + tagReply({kIdC})}, {{codeA, codeC}}, {}, {}, kIdA},
        {"an empty reply decodes nothing and is consumed", {tagReply({})}, {{}}, {}, {}},
        {"a wrong block check is no reply; the good reply behind sweeps it out",
         {withBadCheck(a), tagReply({kIdB})},
         {{}, {codeB}},
         {},
         {},
         kIdB},
        {"an impossible length does not hold back the reply behind it",
         {hexBytes("01FF0000000060") + a, hexBytes("0103000000006000") + a},
         {{codeA}, {codeA}},
         {},
         {},
         kIdA},
        // The damaged reply claims 23 bytes and takes the first 10 of the good one; the start
        // of the good reply is read with its own length.
        {"a reply cut short ahead of a whole one", {a.left(12) + a}, {{codeA}}, {}, {}, kIdA},
        {"a reply whose rest has not come waits", {a.left(22)}, {{}}, {}, a.left(22)},
        {"a start whose command has not come waits", {hexBytes("01170000")}, {{}}, {}, hexBytes("01170000")},
        {"a version reply counts once a byte follows it",
         {versionReply("09"), hexBytes("77")},
         {{}, {}},
         {"09"},
         hexBytes("77")},
        {"a version reply and a tag reply in one chunk", {versionReply("07") + a}, {{codeA}}, {"07"}, {}, kIdA},
        {"a version reply inside a reply still arriving is data",
         {a.left(8) + versionReply("09") + hexBytes("00")},
         {{}},
         {},
         a.left(8) + versionReply("09") + hexBytes("00")},
    };
}

// Each case gets a fresh link and fresh spies; after each chunk, the codes of the tagsRead emitted
// by that chunk, if any, are compared with that chunk's expected codes.
TEST(TagReaderLink, RepliesAreDecodedByTheirLengthAndBlockCheck)
{
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.name);
        TagReaderLink link;
        QSignalSpy tags(&link, &TagReaderLink::tagsRead);
        QSignalSpy versions(&link, &TagReaderLink::versionRead);
        QByteArray silenced;
        for (qsizetype i = 0; i < c.chunks.size(); ++i) {
            const qsizetype before = tags.count();
            link.dataArrived(c.chunks[i]);
            QStringList codes;
            if (tags.count() > before) {
                // A chunk emits at most one tagsRead, even one holding two replies, whose codes
                // then arrive together in a single list.
                ASSERT_EQ(tags.count(), before + 1);
                for (const TagReaderLink::Tag& tag : tags.last().at(0).value<QVector<TagReaderLink::Tag>>()) {
                    codes.append(tag.code);
                }
                silenced = tags.last().at(1).toByteArray();
                // An empty reply must not emit tagsRead with an empty list.
                EXPECT_FALSE(codes.isEmpty()); // no signal without a tag
            }
            // QList::value returns an empty list for an index past the end, so a case may leave
            // trailing chunks without entries.
            EXPECT_EQ(codes, c.codes.value(i)) << "after chunk " << i;
        }
        QStringList versionTexts;
        for (const QList<QVariant>& v : versions) {
            versionTexts.append(v.at(0).toString());
        }
        EXPECT_EQ(versionTexts, c.versions);
        // Hex with spaces makes a mismatch in the pending bytes readable byte by byte.
        EXPECT_EQ(link.pending().toHex(' '), c.left.toHex(' '));
        EXPECT_EQ(silenced.toHex(' '), c.silenceId.toHex(' '));
    }
}

// Calling scan directly shows the tags come out in reverse block order (kIdB, then kIdA), each
// keeping its raw 8-byte id next to its code.
TEST(TagReaderLink, TheRawIdGoesWithEachCode)
{
    QByteArray buffer = tagReply({kIdA, kIdB});
    const TagReaderLink::ScanResult found = TagReaderLink::scan(buffer);
    ASSERT_EQ(found.tags.size(), 2);
    EXPECT_EQ(found.tags[0].rawId, kIdB);
    EXPECT_EQ(found.tags[1].rawId, kIdA);
    EXPECT_EQ(found.tags[1].code, QStringLiteral("E077665544332211"));
}

// scan trims the buffer in place; the bound is taken from TagReaderLink::kBufferBound so the test
// follows it if it changes.
TEST(TagReaderLink, TheBufferStaysBounded)
{
    // Bytes that never form a reply go once the bound is reached; a reply start near the end
    // survives with what follows it.
    const QByteArray a = tagReply({kIdA});
    // A full bound of filler followed by the first 15 bytes of a reply: the filler is dropped and
    // only the reply start survives.
    QByteArray buffer(TagReaderLink::kBufferBound, '\x55');
    buffer += a.left(15);
    TagReaderLink::scan(buffer);
    EXPECT_EQ(buffer.toHex(), a.left(15).toHex());

    // Ten bytes past the bound with no reply start at all leaves nothing.
    QByteArray noStart(TagReaderLink::kBufferBound + 10, '\x55');
    TagReaderLink::scan(noStart);
    EXPECT_TRUE(noStart.isEmpty());

    // A start that claims a long reply but never completes cannot hold the buffer for ever.
    TagReaderLink link;
    // A start whose claimed length is never reached is followed by 10,000 filler bytes, and the
    // pending bytes must still stay under the bound.
    link.dataArrived(hexBytes("01AD0000000060"));
    for (int i = 0; i < 100; ++i) {
        link.dataArrived(QByteArray(100, '\x02'));
    }
    EXPECT_LT(link.pending().size(), TagReaderLink::kBufferBound);
}

// The requests go out in call order; the 7-byte id writes nothing, which the empty 50 ms drain
// after the expected bytes confirms.
TEST(TagReaderLink, RequestsAndRepliesOnARealLineAndAHangUpReportedOnce)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << str(pty.errorText());
    TagReaderLink link;
    QSignalSpy tags(&link, &TagReaderLink::tagsRead);
    QSignalSpy failures(&link, &TagReaderLink::portFailed);
    ASSERT_TRUE(link.open(pty.driverPath())) << str(link.errorString());

    link.requestVersion();
    link.inventoryOneSlot();
    link.inventoryAllSlots();
    link.silenceTag(kIdA);
    link.silenceTag(kIdA.left(7)); // not an id: nothing
    link.initialise();
    const QByteArray expected =
        kVersionRequest + kOneSlot + kAllSlots + tiS6350().stayQuietFrame(kIdA) + kInitialiseFrame;
    EXPECT_EQ(pty.readDevice(expected.size()).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(pty.drainDevice(50).isEmpty());

    // A reply written from the device side must arrive through the port as exactly one tagsRead
    // carrying kIdB's code.
    pty.writeDevice(tagReply({kIdB}));
    ASSERT_TRUE(PtyPair::waitFor([&] { return tags.count() == 1; }));
    EXPECT_EQ(tags.at(0).at(0).value<QVector<TagReaderLink::Tag>>().first().code, tagCode(kIdB));

    // After the hang-up the link closes itself and reports portFailed once; the 200 ms spin leaves
    // time for any second report to show.
    pty.hangUp();
    EXPECT_TRUE(PtyPair::waitFor([&] { return !link.isOpen(); }));
    PtyPair::spin(200);
    EXPECT_EQ(failures.count(), 1);
    // Writing to the closed link fails and still adds no second failure report.
    link.inventoryOneSlot();
    EXPECT_FALSE(link.waitForBytesWritten(50));
    PtyPair::spin(100);
    EXPECT_EQ(failures.count(), 1);

    // Opening a path that does not exist fails and leaves a non-empty error string.
    EXPECT_FALSE(link.open(QStringLiteral("/nonexistent/tty")));
    EXPECT_FALSE(link.errorString().isEmpty());
}

} // namespace
