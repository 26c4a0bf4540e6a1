#include <utility>

#include "hardware/SerialLapCounters.h"
#include "hardware/tiS6350.h"

void SerialLapCounters::ReadS6350Data(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        assembledhex.append(convertToHex(QByteArray(1, byte)));
    }

    // The list keeps the bytes as text; the reply rule, shared with the primary port's link,
    // reads the bytes themselves. It removes only from the front, so the list follows it by
    // dropping as many entries.
    QByteArray received;
    received.reserve(assembledhex.size());
    for (const QString& entry : std::as_const(assembledhex)) {
        received.append(char(entry.toUShort(nullptr, 16)));
    }
    const qsizetype before = received.size();
    const tiS6350::Replies found = tiS6350::readReplies(received);
    assembledhex.remove(0, before - received.size());

    // Events go out once the list is consistent again, so a handler that runs the event loop
    // cannot meet a half-worked list. A version comes first: a "09" reader is not silenced.
    for (const QString& version : found.versions) {
        hardwareversion = version;
        emit ReaderVersion(hardwaretype, version);
    }
    // The tag that answered keeps quiet so the others in the field are heard.
    if (!found.silenceId.isEmpty()) {
        silenceTag(found.silenceId);
    }
    for (const tiS6350::Tag& tag : found.tags) {
        emit DetectedUIDs(tag.code, 0);
    }
}
