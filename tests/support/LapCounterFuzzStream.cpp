/*
 * Builds a long, damaged byte stream for one make that is the same for the same seed. Each of
 * `inputs` rounds takes a valid record from RecordMaker. Half the time the record goes in whole.
 * Otherwise it gets flipped bytes, is cut, is partly repeated, has noise put inside it, or is
 * replaced by noise. A counter of whole records since the last damage decides whether a whole
 * record's passings are added to the required list.
 */
#include "LapCounterFuzzStream.h"

#include <random>

namespace {
/// Bytes that mean something to the make, so that noise often looks like a record's edge.
QByteArray specialBytes(const QString& make)
{
    if (make == "Kyosho IC") {
        return QByteArray("\xA3\x0B\x5F\xA1", 4);
    }
    if (make == "DCD TimeR") {
        return "IDdSYy \r\n";
    }
    if (make == "AMB20") {
        return "@\r\n";
    }
    if (make == "AMBrc" || make == "Trackmate" || make == "I-Lap") {
        return "\x01@\t\r\n.";
    }
    if (make == "LapZ") {
        return "#$";
    }
    if (make == "Robitronic") {
        return QByteArray("\x0B\x0D\x83\x84", 4);
    }
    if (make == "GiroZ USB") {
        return "3D\x11";
    }
    if (make == "GKA9805") {
        return QByteArray("\xCC\xFF\x01\x08", 4);
    }
    // Makes not named above, such as WanhaRacing, get this pair.
    return "[]";
}

} // namespace

FuzzStream buildFuzzStream(const MakeSetup& setup, unsigned seed, int inputs)
{
    RecordMaker maker(seed);
    // This generator is seeded apart from RecordMaker's, so the damage choices do not follow the
    // record values. Unsigned overflow wraps, so any seed still gives a fixed sequence.
    std::mt19937 random(seed * 7919u + 1);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QByteArray special = specialBytes(setup.make);
    const auto noise = [&](int length) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i) {
            // Each noise byte is a marker byte of the make one time in four; otherwise it is any
            // value from 0 to 255.
            bytes.append(pick(0, 3) == 0 ? special[pick(0, int(special.size()) - 1)] : char(pick(0, 255)));
        }
        // One noise piece in eight carries the make's openRecord, at any position including either
        // end.
        if (pick(0, 7) == 0) {
            bytes.insert(pick(0, int(bytes.size())), setup.openRecord);
        }
        return bytes;
    };

    FuzzStream stream;
    // The counter starts high so that records before any damage are required.
    int wholeSinceDamage = 1000;
    for (int input = 0; input < inputs; ++input) {
        QList<Passing> passings;
        QByteArray record = maker.record(setup.make, passings, setup.mode);
        const int kind = pick(0, 9);
        if (kind < 5) {
            stream.bytes += record;
            // Example with mayLoseAfterDamage 1: after damage the counter is 0, so the next whole
            // record is not required. The counter then becomes 1, so the record after it is
            // required. With 0, every whole record is required.
            if (wholeSinceDamage >= setup.mayLoseAfterDamage) {
                stream.required += passings;
            }
            ++wholeSinceDamage;
            continue;
        }
        switch (kind) {
        case 5: // bytes flipped
            for (int n = pick(1, 3); n > 0; --n) {
                const int at = pick(0, int(record.size()) - 1);
                // XOR with 1–255 always changes the byte, though two flips at the same index can
                // cancel.
                record[at] = char(record[at] ^ pick(1, 255));
            }
            break;
        case 6: // cut: a head, a tail or a middle piece
            if (record.size() > 1) {
                // One cut in three is a head starting at 0; the others start at 1 or later.
                const int from = pick(0, 2) == 0 ? 0 : pick(1, int(record.size()) - 1);
                const int length = pick(1, int(record.size()) - from);
                // A head is capped at size−1 bytes so it is never the whole record; for example, a
                // 10-byte record with drawn length 10 keeps 9 bytes.
                record = record.mid(from, from == 0 ? std::min<qsizetype>(length, record.size() - 1) : length);
            }
            break;
        case 7: // repeated, whole or in part
            // The copy can be the full record, so a whole record may be followed by its duplicate.
            record += record.left(pick(1, int(record.size())));
            break;
        case 8: // noise inside the record
            record.insert(pick(0, int(record.size())), noise(pick(1, 8)));
            break;
        default: // noise alone
            record = noise(pick(1, 32));
            break;
        }
        stream.bytes += record;
        // Every damage kind resets the count, even a repeat whose first copy is intact.
        wholeSinceDamage = 0;
    }
    return stream;
}
