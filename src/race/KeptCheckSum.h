#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <array>

/// The SHA-256 check sum of a kept file's data. The data of the largest race is some 170 MB: with
/// the processor's SHA instructions, where it has them, it takes a tenth of a second instead of
/// the best part of one.
class KeptCheckSum
{
public:
    KeptCheckSum();

    void addData(const char* data, qsizetype size);

    void addData(const QByteArray& data)
    {
        addData(data.constData(), data.size());
    }

    /// The sum of the data added, in lower-case hexadecimal.
    QByteArray hexResult();

private:
    bool m_instructions = false;
    QCryptographicHash m_fallback{QCryptographicHash::Sha256};
    std::array<quint32, 8> m_state{};
    std::array<unsigned char, 64> m_block{};
    qsizetype m_inBlock = 0;
    quint64 m_length = 0;
};
