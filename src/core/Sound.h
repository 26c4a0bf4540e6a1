#pragma once

#include <QByteArray>
#include <memory>

/// A sound as the bytes of its file (WAV); null when there is none. Shared by reference
/// between the theme, the preferences and the sound queue.
using Sound = std::shared_ptr<const QByteArray>;

inline Sound GM_MakeSound(const QByteArray& bytes)
{
    return bytes.isEmpty() ? Sound() : std::make_shared<const QByteArray>(bytes);
}
