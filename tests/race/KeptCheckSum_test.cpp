// The kept file's check sum is SHA-256 whatever computes it: the sums of files written before
// must still match.
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "race/KeptCheckSum.h"

namespace {

// The published digests, the last two longer than one block; each added whole, a byte at a
// time, and in pieces that straddle the blocks.
TEST(KeptCheckSum, GivesThePublishedSha256Digests)
{
    const struct
    {
        QByteArray data;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.left(20).toStdString());
        for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(63), qsizetype(65), qsizetype(100003)}) {
            SCOPED_TRACE(piece);
            KeptCheckSum sum;
            if (piece == 0) {
                sum.addData(c.data);
            }
            for (qsizetype at = 0; piece > 0 && at < c.data.size(); at += piece) {
                sum.addData(c.data.constData() + at, std::min(piece, c.data.size() - at));
            }
            EXPECT_EQ(sum.hexResult(), QByteArray(c.digest));
        }
    }
}

// Every length around the block and padding edges, added whole and in uneven pieces.
TEST(KeptCheckSum, IsTheSha256OfTheDataHoweverItIsAdded)
{
    QRandomGenerator random(60);
    for (const qsizetype size : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 100003}) {
        SCOPED_TRACE(size);
        QByteArray data(size, Qt::Uninitialized);
        for (char& c : data) {
            c = char(random.bounded(256));
        }
        const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        KeptCheckSum whole;
        whole.addData(data);
        EXPECT_EQ(whole.hexResult(), expected);
        KeptCheckSum pieces;
        for (qsizetype at = 0; at < size;) {
            const qsizetype piece = std::min<qsizetype>(size - at, random.bounded(1, 150));
            pieces.addData(data.constData() + at, piece);
            at += piece;
        }
        EXPECT_EQ(pieces.hexResult(), expected);
    }
}

} // namespace
