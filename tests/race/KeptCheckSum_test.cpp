// The kept file's check sum is SHA-256 whatever computes it: the sums of files written before
// must still match.
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "race/KeptCheckSum.h"

namespace {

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
