/*
 * Implements the number and hex helpers the make readers share, plus
 * SerialLapCounters::enterReader, which gates each reader pass on a processing flag.
 */
#include "hardware/ReaderSupport.h"

#include <charconv>
#include <cmath>

#include "hardware/SerialLapCounters.h"

namespace ReaderSupport {

double leadingDecimal(const char* begin, const char* end)
{
    bool negative = false;
    // The sign is taken here because std::from_chars refuses a leading '+'. For example, "-12.5x"
    // parses 12.5, stopping at 'x', and returns -12.5.
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // Only a plain fixed-point number: no blanks, no exponent, no "inf" or "nan" from noise.
    if (begin == end || *begin == '+' || *begin == '-') {
        return 0;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    // An out-of-range value sets ec, so it also reads as 0.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0;
    }
    return negative ? -value : value;
}

double leadingHex(const char* begin, const char* end)
{
    double value = 0;
    for (const char* p = begin; p != end; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (*p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else if (*p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        } else {
            break;
        }
        // For example, "1A;" gives 1*16+10 = 26 and stops at ';'.
        value = value * 16 + digit;
    }
    return std::isfinite(value) ? value : 0;
}

QString hexReversed(const char* bytes, qsizetype count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text(count * 2, Qt::Uninitialized);
    QChar* out = text.data();
    // Walks from the last byte, so the bytes 0x01 0xAB give "AB01".
    for (qsizetype i = count - 1; i >= 0; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        *out++ = QLatin1Char(kDigits[byte >> 4]);
        *out++ = QLatin1Char(kDigits[byte & 0x0F]);
    }
    return text;
}

} // namespace ReaderSupport

bool SerialLapCounters::enterReader(qsizetype fewestBytes)
{
    // A call made while the flag is set clears it and goes on only when at least fewestBytes are
    // buffered. A refusal leaves the flag clear, so the next call proceeds.
    if (processing) {
        processing = false;
        if (buffer.size() < fewestBytes) {
            return false;
        }
    }
    processing = true;
    return true;
}
