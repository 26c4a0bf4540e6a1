#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "LapCounterPlay.h"

// Random valid records of every make with the passing each must raise, for long streams
// (robustness, speed). Free bytes of a record never hold the make's marker bytes, so a piece of
// a record left behind by damage cannot pass for the start of another; except where a device
// may send them: a DCD TimeR code holding the tag's letters, a LapZ "#" as the uninterpreted
// byte or in the code.

/// One make as the driver is set up for it.
struct MakeSetup
{
    QString make;
    QString mode;
    /// A byte that means nothing to the make, to fill a frame that never ends.
    char filler;
    /// The record's first bytes, whose end never arrives in the bound test.
    QByteArray openRecord;
    /// How many whole records after damage may still be lost: 0 where the make finds its next
    /// record inside the damage, 1 where a false start in the damage can run into the first
    /// whole record behind it (records without an end marker, or lines and frames that merge).
    int mayLoseAfterDamage;
};

inline QList<MakeSetup> allMakes()
{
    return {
        {"Kyosho IC", "polling", 'x', QByteArray("\xA3\x0B", 2), 1},
        // A line is read from its first tag: a cut line runs into the next one.
        {"DCD TimeR", "polling", 'x', "ID 1", 1},
        {"AMB20", "none", 'x', "@AB", 1},
        {"AMBrc", "polling", 'x', "\x01@\t", 0},
        {"Trackmate", "polling", 'x', "\x01@\t", 0},
        {"I-Lap",
         "polling",
         'x',
         "\x01"
         "a\t",
         0},
        // A record is read from its first "#": a false start in the damage runs into the next one.
        {"LapZ", "polling", 'x', "#x07", 1},
        {"Robitronic", "polling", 'x', QByteArray("\x0D\x00\x84", 3), 1},
        {"GiroZ USB", "polling", 'x', "33", 1},
        {"Brenmoor Dio", "polling", 'x', {}, 0},
        {"GKA9805", "none", 'x', QByteArray("\xCC\xFF\xFF\x01\x08", 5), 1},
        {"WanhaRacing", "none", 'x', "[", 0},
    };
}

class RecordMaker
{
public:
    explicit RecordMaker(unsigned seed)
        : m_random(seed)
    {}

    int number(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    /// A random byte other than those given.
    char byteExcept(std::initializer_list<int> avoid)
    {
        for (;;) {
            const int b = number(0, 255);
            bool ok = true;
            for (int a : avoid) {
                ok = ok && b != a;
            }
            if (ok) {
                return char(b);
            }
        }
    }

    QByteArray alnum(int count)
    {
        static constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            text.append(kChars[number(0, 61)]);
        }
        return text;
    }

    QByteArray digits(int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            text.append(char('0' + number(i == 0 && count > 1 ? 1 : 0, 9)));
        }
        return text;
    }

    /// Seconds with three decimals, and its value in microseconds as the readers compute it.
    QByteArray seconds(double& micro)
    {
        const QByteArray text = digits(number(1, 4)) + "." + digits(3);
        micro = std::strtod(text.constData(), nullptr) * 1000000.0;
        return text;
    }

    static QString hexReversed(const QByteArray& bytes)
    {
        QByteArray reversed = bytes;
        std::reverse(reversed.begin(), reversed.end());
        return QString::fromLatin1(reversed.toHex().toUpper());
    }

    /// One valid record of the make; `passings` gets what it raises.
    QByteArray record(const QString& make, QList<Passing>& passings, const QString& mode = QString())
    {
        if (make == "Kyosho IC" && mode == "inventory") {
            QByteArray id;
            for (int i = 0; i < 8; ++i) {
                id.append(byteExcept({0x5F}));
            }
            passings.append({hexReversed(id), 0});
            return QByteArray("\x5F\xA1\x0B", 3) + id + byteExcept({0x5F});
        }
        if (make == "Kyosho IC") {
            QByteArray id;
            for (int i = 0; i < 4; ++i) {
                id.append(byteExcept({0xA3}));
            }
            QByteArray tail;
            for (int i = 0; i < 6; ++i) {
                tail.append(byteExcept({0xA3}));
            }
            passings.append({hexReversed(id), 0});
            return QByteArray("\xA3\x0B", 2) + id + tail;
        }
        if (make == "DCD TimeR") {
            QByteArray code = digits(number(1, 6));
            // Now and then the tag's letters inside the code ("AID5", "Id7", "12ID").
            switch (number(0, 7)) {
            case 0:
                code.prepend("AID");
                break;
            case 1:
                code.prepend("Id");
                break;
            case 2:
                code.append("ID");
                break;
            default:
                break;
            }
            const QByteArray ms = digits(number(1, 8));
            passings.append({QString::fromLatin1(code), ms.toDouble() * 1000});
            return "ID " + code + " " + ms + (number(0, 3) == 0 ? " " + digits(1) : QByteArray()) + "\r\n";
        }
        if (make == "AMB20") {
            const QByteArray code = alnum(2);
            passings.append({QString::fromLatin1(code), 0});
            return "@" + code + alnum(10) + "\r\n";
        }
        if (make == "AMBrc" || make == "Trackmate") {
            const QByteArray code = alnum(number(1, 8));
            double micro = 0;
            const QByteArray time = seconds(micro);
            passings.append({QString::fromLatin1(code), micro});
            return "\x01@\t" + digits(2) + "\t" + alnum(1) + "\t" + code + "\t" + time + "\t" + digits(3) + "\r\n";
        }
        if (make == "I-Lap") {
            const QByteArray code = alnum(7);
            double micro = 0;
            const QByteArray time = seconds(micro);
            passings.append({QString::fromLatin1(code), micro});
            return "\x01" + digits(1) + "\t" + digits(2) + "\t" + code + "\t" + time + "\t" + digits(2) + "\r\n";
        }
        if (make == "LapZ") {
            // Now and then a "#" as the uninterpreted byte or in the code.
            const auto freeByte = [this] { return number(0, 5) == 0 ? QByteArray("#") : alnum(1); };
            const QByteArray code = freeByte() + freeByte();
            const int ms = number(0, 0xFFFFFF);
            passings.append({QString::fromLatin1(code), double(ms) * 1000});
            // Six hex digits, or more where the device pads them.
            return "#" + freeByte() + code + QByteArray::number(ms, 16).rightJustified(number(6, 8), '0') + "$";
        }
        if (make == "Robitronic") {
            QByteArray bytes;
            const std::initializer_list<int> markers{0x0B, 0x0D, 0x83, 0x84};
            for (int i = 0; i < 13; ++i) {
                bytes.append(byteExcept(markers));
            }
            if (number(0, 9) == 0) {
                bytes[0] = 0x0B;
                bytes[2] = char(0x83);
                return bytes.left(11);
            }
            bytes[0] = 0x0D;
            bytes[2] = char(0x84);
            const auto b = [&](int i) { return quint32(static_cast<unsigned char>(bytes[i])); };
            const quint32 ms = b(7) | b(8) << 8 | b(9) << 16 | b(10) << 24;
            passings.append({hexReversed(bytes.mid(3, 2)), double(ms) * 1000});
            return bytes;
        }
        if (make == "GiroZ USB") {
            return giroZFrame(passings);
        }
        if (make == "Brenmoor Dio") {
            const int value = number(0, 255);
            passings.append({QString::number(value), 0});
            return QByteArray(1, char(value));
        }
        if (make == "GKA9805") {
            QByteArray code;
            for (int i = 0; i < 12; ++i) {
                code.append(byteExcept({0xCC}));
            }
            passings.append({hexReversed(code), 0});
            return QByteArray("\xCC\xFF\xFF\x01\x08", 5) + byteExcept({0xCC}) + code + byteExcept({0xCC});
        }
        if (make == "WanhaRacing") {
            const QByteArray code = alnum(16);
            passings.append({QString::fromLatin1(code), 0});
            return "[" + code + "]";
        }
        return {};
    }

private:
    /// A frame whose sample spacing points to one car; no byte inside equals a marker byte.
    QByteArray giroZFrame(QList<Passing>& passings)
    {
        for (;;) {
            const int car = number(1, 24);
            const int interval = int(std::lround(std::exp((346.0 - car) / 41.5)));
            const int count = number(6, 9);
            int sample = number(0, 65535 - count * interval);
            QByteArray body;
            for (int i = 0; i < 4; ++i) {
                body.append(byteExcept({0x33, 0x44}));
            }
            for (int i = 0; i < count; ++i, sample += interval) {
                body.append(char(sample & 0xFF));
                body.append(char(sample >> 8));
            }
            if (!body.contains('\x33') && !body.contains('\x44')) {
                passings.append({QString::number(car), 0});
                return "33" + body + "DD";
            }
        }
    }

    std::mt19937 m_random;
};
