#include "hardware/tiS6350.h"

#include <QIODevice>

namespace {

void writeFrame(QIODevice* port, const QByteArray& frame)
{
    if (port == nullptr || !port->isOpen() || frame.isEmpty()) {
        return;
    }
    port->write(frame);
}

} // namespace

const QByteArray tiS6350::kInventoryOneSlot = QByteArray::fromHex("010D0000000060112701005BA4");
const QByteArray tiS6350::kInventoryAllSlots = QByteArray::fromHex("010D0000000060110701007B84");
const QByteArray tiS6350::kReaderVersion = QByteArray::fromHex("010900000000F0F807");
const QByteArray tiS6350::kInitialise = QByteArray::fromHex("010A00000000F400FF00");
const QByteArray tiS6350::kStayQuietHead = QByteArray::fromHex("01140000000060112302");

QByteArray tiS6350::checksum(const QByteArray& frame) const
{
    quint8 x = 0;
    for (const char byte : frame) {
        x ^= quint8(byte);
    }
    QByteArray check;
    check.append(char(x));
    check.append(char(x ^ 0xFF));
    return check;
}

void tiS6350::inv1Slot(QIODevice* port) const
{
    writeFrame(port, kInventoryOneSlot);
}

void tiS6350::invAllSlots(QIODevice* port) const
{
    writeFrame(port, kInventoryAllSlots);
}

void tiS6350::silenceTag(const QByteArray& uid, QIODevice* port) const
{
    writeFrame(port, stayQuietFrame(uid));
}

QByteArray tiS6350::stayQuietFrame(const QByteArray& uid) const
{
    if (uid.size() != kUidBytes) {
        return {};
    }
    QByteArray frame = kStayQuietHead + uid;
    frame += checksum(frame);
    return frame;
}
