// Race results kept in a file while the database cannot take them: the file's data, written
// and read back a piece at a time, so that no file costs more than a race can hold.
#include <QBuffer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "race/KeptCheckSum.h"
#include "race/RaceKinds.h"
#include "race/RaceNumbers.h"
#include "race/RaceResults.h"

namespace {

const QByteArray kKeptFormat = QByteArrayLiteral("Brenmoor Racing kept race results");
/// 3 marks a race the director discarded; 2 names each racer (number, name, transponder
/// code); 1 named the number alone.
constexpr int kKeptVersion = 3;
/// The longest number text of a lap row or a summary row: a race end writes each number in
/// its shortest text, and every time it writes is rounded to the lap time's decimals.
constexpr qsizetype kLongestRowNumber = 24;
/// The longest number text of the race's settings, which keep what their fields allow.
constexpr qsizetype kLongestSetting = 400;
/// The longest run of white space between two values: the indented layout's deepest line.
constexpr qsizetype kLongestSpace = 64;
/// The bytes of every text of a race but its numbers (names, transponder codes, the race's
/// settings): far more than the 50 racers of a race are given.
constexpr qsizetype kMostTextBytes = qsizetype(1) << 20;

/// A text in JSON's compact form as QJsonDocument writes it, quotes included: the check sum is
/// taken over that form. Plain text is written as it is; anything JSON escapes or writes in
/// UTF-8 goes through that writer itself.
QByteArray jsonText(const QString& text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\');
    });
    if (plain) {
        return '"' + text.toLatin1() + '"';
    }
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

/// The code unit of four hexadecimal digits, or -1.
int hexUnit(const char* digits)
{
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = digits[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

/// The text a JSON string's bytes between its quotes spell, every character kept: QJsonDocument
/// (and QString::fromUtf8) drop a U+FEFF at a text's start, which a racer's name may begin with.
/// False for bytes no JSON writer gives (an unknown escape, bytes that are not UTF-8).
bool decodedText(const QByteArray& raw, QString& value)
{
    value.clear();
    qsizetype from = 0;
    // The UTF-8 bytes before an escape, decoded with a U+FEFF at their start kept.
    const auto run = [&raw, &value, &from](qsizetype to) {
        if (to == from) {
            return true;
        }
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        value += utf8(QByteArrayView(raw.constData() + from, to - from));
        return !utf8.hasError();
    };
    for (qsizetype at = 0; at < raw.size(); ++at) {
        if (raw[at] != '\\') {
            continue;
        }
        if (!run(at) || at + 1 >= raw.size()) {
            return false;
        }
        switch (const char escaped = raw[++at]) {
        case '"':
        case '\\':
        case '/':
            value += QLatin1Char(escaped);
            break;
        case 'b':
            value += QLatin1Char('\b');
            break;
        case 'f':
            value += QLatin1Char('\f');
            break;
        case 'n':
            value += QLatin1Char('\n');
            break;
        case 'r':
            value += QLatin1Char('\r');
            break;
        case 't':
            value += QLatin1Char('\t');
            break;
        case 'u': {
            // A code unit as written: a surrogate without its pair too, as the writer escapes one.
            const int unit = at + 4 < raw.size() ? hexUnit(raw.constData() + at + 1) : -1;
            if (unit < 0) {
                return false;
            }
            value += QChar(char16_t(unit));
            at += 4;
            break;
        }
        default:
            return false;
        }
        from = at + 1;
    }
    return run(raw.size());
}

/// The race's number texts as a file holds them: the shortest text that reads back to the number.
QByteArray numberText(double value)
{
    return RaceNumbers::shortest(value).toLatin1();
}

/// Writes the file's bytes and takes the check sum over their compact form (no line ends).
class KeptWriter
{
public:
    /// Bytes of the file and of the check sum's form.
    void add(const QByteArray& bytes)
    {
        m_out += bytes;
        m_pending += bytes;
        if (m_pending.size() >= (1 << 16)) {
            m_sum.addData(m_pending);
            m_pending.resize(0);
        }
    }

    void add(const char* bytes)
    {
        add(QByteArray::fromRawData(bytes, qsizetype(std::strlen(bytes))));
    }

    /// A line end: in the file only.
    void lineEnd()
    {
        m_out += '\n';
    }

    /// The member `"name":`, after the one before it.
    void key(const char* name, bool first = false)
    {
        if (!first) {
            add(",");
            lineEnd();
        }
        add(QByteArray("\"") + name + "\":");
    }

    QByteArray& out()
    {
        return m_out;
    }

    QByteArray sum()
    {
        m_sum.addData(m_pending);
        m_pending.clear();
        return m_sum.hexResult();
    }

private:
    QByteArray m_out;
    QByteArray m_pending;
    KeptCheckSum m_sum;
};

/// Whether a number text is one take() writes: digits, at most one point, perhaps a minus.
bool isNumberShaped(const char* text, qsizetype size)
{
    qsizetype i = 0;
    if (i < size && text[i] == '-') {
        ++i;
    }
    const qsizetype whole = i;
    while (i < size && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == whole) {
        return false;
    }
    if (i < size && text[i] == '.') {
        const qsizetype point = ++i;
        while (i < size && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        if (i == point) {
            return false;
        }
    }
    return i == size;
}

/// Whether a text spells a number that is none (infinity, "not a number"): SQLite would store
/// it as text in a column of numbers.
bool spellsNotFinite(const QByteArray& text)
{
    static const QRegularExpression notFinite(QStringLiteral("^[-+]?(inf|infinity|nan)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return text.size() <= 9 && notFinite.match(QString::fromLatin1(text)).hasMatch();
}

/// A text as a message quotes it: a long one cut short.
QString quotedValue(const QByteArray& text)
{
    return text.size() > 24 ? QString::fromLatin1(text.left(20)) + QStringLiteral("…") : QString::fromLatin1(text);
}

bool isWholeText(const QByteArray& text)
{
    const qsizetype digits = text.startsWith('-') ? text.size() - 1 : text.size();
    return digits >= 1 && digits <= 18 && isNumberShaped(text.constData(), text.size()) && !text.contains('.');
}

/// A racer's number as the racer table gives them.
bool isRacerId(const QByteArray& text)
{
    return isWholeText(text) && text.toLongLong() > 0;
}

/// A whole number as a race end writes one (no sign, no leading zero, no point), from `least` to
/// `most`: lap numbers, places and ranks, and the race's number.
bool isWholeWithin(const char* text, qsizetype size, qint64 least, qint64 most)
{
    if (size < 1 || size > 18 || (size > 1 && text[0] == '0')) {
        return false;
    }
    qint64 value = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value >= least && value <= most;
}

bool isWholeWithin(const QByteArray& text, qint64 least, qint64 most)
{
    return isWholeWithin(text.constData(), text.size(), least, most);
}

/// Lap numbers and places of a lap row (its second and sixth columns), as a race end numbers
/// them: from the first lap to a racer's last, from first place to the last of a race's racers.
bool isLapRowWhole(int column, const char* text, qsizetype size)
{
    switch (column) {
    case 1:
        return isWholeWithin(text, size, 1, RaceResults::kMostLapsOfARacer);
    case 5:
        return isWholeWithin(text, size, 1, RaceResults::kMostRacers);
    default:
        return true;
    }
}

/// A summary row's rank, best lap (0: none) and laps led, as a race end writes them.
bool isSummaryWhole(int column, const QByteArray& text)
{
    switch (column) {
    case 1:
        return isWholeWithin(text, 1, RaceResults::kMostRacers);
    case 4:
    case 5:
        return isWholeWithin(text, 0, RaceResults::kMostLapsOfARacer);
    default:
        return true;
    }
}

} // namespace

/// Reads a kept file's bytes once, front to back, refusing at the first thing a race end never
/// writes, and takes the check sum over the compact form of what it read as it goes: a file of
/// any size costs no more than the race it may hold.
class KeptReader
{
public:
    explicit KeptReader(QIODevice& in)
        : m_in(in)
    {}

    std::optional<RaceResults> read(QString* error);

private:
    /// The why of a refusal; false, to return.
    bool refuse(const QString& why)
    {
        if (m_why.isEmpty()) {
            m_why = why;
        }
        return false;
    }

    bool notWhole(const QString& what)
    {
        return refuse(QStringLiteral("it is not whole (%1)").arg(what));
    }

    /// At least `ahead` bytes from the read position in the buffer, unless the file ends first.
    void fill(qsizetype ahead)
    {
        if (m_buffer.size() - m_at >= ahead || m_ended) {
            return;
        }
        m_buffer.remove(0, m_at);
        m_at = 0;
        const qsizetype chunk = qsizetype(1) << 20;
        while (m_buffer.size() < ahead && !m_ended) {
            const qsizetype had = m_buffer.size();
            m_buffer.resize(had + chunk);
            const qint64 got = m_in.read(m_buffer.data() + had, chunk);
            m_buffer.resize(had + std::max<qint64>(got, 0));
            m_read += std::max<qint64>(got, 0);
            m_ended = got <= 0;
            // A file that grew past any race's results while it was read is read no further.
            if (m_read > RaceResults::kMostKeptBytes) {
                refuse(QStringLiteral("it is larger than the results of any race this program can run"));
                m_buffer.clear();
                m_at = 0;
                m_ended = true;
            }
        }
    }

    /// The next byte that is not white space, not taken; kEnd at the end (a NUL byte is no end).
    int peek()
    {
        qsizetype space = 0;
        for (;;) {
            const char* const begin = m_buffer.constData() + m_at;
            const char* const end = m_buffer.constData() + m_buffer.size();
            const char* at = begin;
            while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) {
                ++at;
            }
            space += at - begin;
            m_at += at - begin;
            if (space > kLongestSpace) {
                refuse(QStringLiteral("it is not laid out as this program writes kept results"));
                m_buffer.clear();
                m_at = 0;
                m_ended = true;
                return kEnd;
            }
            if (at < end) {
                return uchar(*at);
            }
            if (m_ended) {
                return kEnd;
            }
            fill(1);
        }
    }

    /// Takes the byte `c` (after white space), adding it to the check sum's form. When another
    /// comes, the caller says what is wrong in its place; when the file ends, it is cut short.
    bool take(char c)
    {
        if (peek() != c) {
            return peek() == kEnd ? notWhole(QStringLiteral("it ends too soon")) : false;
        }
        ++m_at;
        m_form += c;
        return true;
    }

    /// Takes `c` when it comes next.
    bool takeIf(char c)
    {
        if (peek() != c) {
            return false;
        }
        ++m_at;
        m_form += c;
        return true;
    }

    /// The bytes of a string between its quotes, as written (escapes kept), of at most `most`
    /// bytes; `plain` when JSON writes them as they are.
    bool rawString(QByteArray& raw, qsizetype most, bool& plain, const QString& tooLong)
    {
        if (peek() != '"') {
            return false;
        }
        ++m_at;
        raw.clear();
        plain = true;
        // Most texts hold nothing JSON escapes: found whole in the buffer at once.
        fill(most + 1);
        const char* const begin = m_buffer.constData() + m_at;
        const qsizetype span = std::min(m_buffer.size() - m_at, most + 1);
        const char* const quote = static_cast<const char*>(std::memchr(begin, '"', size_t(span)));
        if (quote) {
            const bool simple = std::all_of(begin, quote, [](char c) { return c >= 0x20 && c < 0x7f && c != '\\'; });
            if (simple) {
                if (quote - begin > most) {
                    return refuse(tooLong);
                }
                raw = QByteArray(begin, quote - begin);
                m_at += quote - begin + 1;
                return true;
            }
        }
        for (;;) {
            fill(2);
            if (m_at >= m_buffer.size()) {
                return notWhole(QStringLiteral("a text does not end"));
            }
            const char c = m_buffer[m_at++];
            if (c == '"') {
                return true;
            }
            if (uchar(c) < 0x20) {
                return notWhole(QStringLiteral("a text holds a control character"));
            }
            if (raw.size() >= most) {
                return refuse(tooLong);
            }
            raw += c;
            if (c == '\\') {
                plain = false;
                if (m_at >= m_buffer.size()) {
                    return notWhole(QStringLiteral("a text does not end"));
                }
                raw += m_buffer[m_at++];
            } else if (uchar(c) >= 0x7f) {
                plain = false;
            }
        }
    }

    /// A text value, every character as written.
    bool text(QString& value)
    {
        QByteArray raw;
        bool plain = true;
        if (!rawString(raw,
                       kMostTextBytes - m_textBytes,
                       plain,
                       QStringLiteral("its texts are longer than those of any race this program can run"))) {
            return false;
        }
        m_textBytes += raw.size();
        if (plain) {
            value = QString::fromLatin1(raw);
            m_form += '"' + raw + '"';
            return true;
        }
        if (!decodedText(raw, value)) {
            return notWhole(QStringLiteral("a text is not one JSON writes"));
        }
        m_form += jsonText(value);
        return true;
    }

    /// A number as text; `why` names the value's place when it is not one.
    bool number(QByteArray& value, const QString& why, qsizetype longest = kLongestRowNumber)
    {
        if (peek() != '"') {
            return m_why.isEmpty() ? refuse(why) : false;
        }
        fill(longest + 2);
        const char* const begin = m_buffer.constData() + m_at + 1;
        const qsizetype span = std::min(m_buffer.size() - m_at - 1, longest + 1);
        const auto* const quote =
            static_cast<const char*>(std::memchr(begin, '"', size_t(std::max<qsizetype>(span, 0))));
        if (!quote) {
            return m_ended && span <= longest ? notWhole(QStringLiteral("it ends too soon")) : refuse(why);
        }
        // Without a new block each time: a file holds millions of numbers.
        value.resize(quote - begin);
        std::memcpy(value.data(), begin, size_t(quote - begin));
        m_at += (quote - begin) + 2;
        m_form.append(begin - 1, (quote - begin) + 2);
        if (isNumberShaped(value.constData(), value.size())) {
            return true;
        }
        if (spellsNotFinite(value)) {
            return refuse(QStringLiteral("it holds a value that is not a finite number (\"%1\")").arg(value));
        }
        return refuse(why);
    }

    /// The number a text reads as, which must be finite.
    bool finite(const QByteArray& text, double& value)
    {
        const auto [end, failure] = std::from_chars(text.constBegin(), text.constEnd(), value);
        if (failure != std::errc() || end != text.constEnd() || !std::isfinite(value)) {
            return refuse(
                QStringLiteral("it holds a value that is not a finite number (\"%1\")").arg(quotedValue(text)));
        }
        return true;
    }

    /// A time that is never negative.
    bool time(const QByteArray& text, double& value)
    {
        if (!finite(text, value)) {
            return false;
        }
        return value >= 0 ? true : refuse(QStringLiteral("it holds a negative time (\"%1\")").arg(quotedValue(text)));
    }

    bool boolean(bool& value)
    {
        const int c = peek();
        const QByteArray word = c == 't' ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        fill(word.size());
        if (m_buffer.mid(m_at, word.size()) != word) {
            return false;
        }
        m_at += word.size();
        m_form += word;
        value = c == 't';
        return true;
    }

    /// The name of the next member, and its colon; empty at the object's end.
    bool memberName(QByteArray& name, bool first)
    {
        if (peek() == '}') {
            name.clear();
            return true;
        }
        // The comma goes into the check sum's form with the name (formKey()).
        if (!first && peek() != ',') {
            return peek() == kEnd ? notWhole(QStringLiteral("it ends too soon")) : false;
        }
        if (!first) {
            ++m_at;
        }
        bool plain = true;
        if (!rawString(name, 32, plain, QString()) || !plain) {
            return peek() == kEnd ? notWhole(QStringLiteral("it ends too soon")) : false;
        }
        if (peek() != ':') {
            return peek() == kEnd ? notWhole(QStringLiteral("it ends too soon")) : false;
        }
        ++m_at;
        return true;
    }

    void formKey(const QByteArray& name, bool first)
    {
        if (!first) {
            m_form += ',';
        }
        m_form += '"' + name + "\":";
    }

    /// Hands the check sum's form to the check sum now and then.
    void sumForm()
    {
        if (m_form.size() >= (1 << 16)) {
            m_sum.addData(m_form);
            // Kept at its size: grown again for each piece, it would cost a copy of each.
            m_form.resize(0);
        }
    }

    /// A lap row's six numbers and its closing bracket, when they lie in the buffer as a race end
    /// writes them: read at once, as the file holds a million. Otherwise nothing is taken, and
    /// the row is read a value at a time, which says what is wrong.
    bool quickRow(RaceResults::LapRow& row)
    {
        fill(1024);
        const char* at = m_buffer.constData() + m_at;
        const char* const end = m_buffer.constData() + m_buffer.size();
        const auto space = [&at, end] {
            const char* const from = at;
            while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) {
                ++at;
            }
            return at - from <= kLongestSpace && at < end;
        };
        const char* starts[6] = {};
        qsizetype sizes[6] = {};
        for (int column = 0; column < 6; ++column) {
            if (!space() || *at != '"') {
                return false;
            }
            const char* const value = ++at;
            const char* const limit = std::min(end, value + kLongestRowNumber + 1);
            while (at < limit && *at != '"') {
                ++at;
            }
            if (at == limit || !isNumberShaped(value, at - value)) {
                return false;
            }
            starts[column] = value;
            sizes[column] = at - value;
            ++at;
            if (!space() || *at != (column < 5 ? ',' : ']')) {
                return false;
            }
            ++at;
        }
        double* const columns[] = {nullptr, &row.lapNumber, &row.lapTime, &row.lagTime, &row.timeAtLap, &row.lapPlace};
        const auto [idEnd, idFailure] = std::from_chars(starts[0], starts[0] + sizes[0], row.racerId);
        if (idFailure != std::errc() || idEnd != starts[0] + sizes[0] || sizes[0] > 18 || row.racerId <= 0) {
            return false;
        }
        for (int column = 1; column < 6; ++column) {
            const auto [valueEnd, failure] =
                std::from_chars(starts[column], starts[column] + sizes[column], *columns[column]);
            const bool isTime = column == 2 || column == 4;
            if (failure != std::errc() || valueEnd != starts[column] + sizes[column] ||
                !std::isfinite(*columns[column]) || (isTime && *columns[column] < 0) ||
                !isLapRowWhole(column, starts[column], sizes[column])) {
                return false;
            }
        }
        for (int column = 0; column < 6; ++column) {
            m_form.append(starts[column] - 1, sizes[column] + 2);
            m_form.append(column < 5 ? ',' : ']');
        }
        m_at = at - m_buffer.constData();
        return true;
    }

    bool readLaps();
    bool readRace();
    bool readRacers();
    bool readSummary();
    bool readVersion();
    std::optional<RaceResults> settle();

    /// What peek() gives at the end of the file: no byte's value.
    static constexpr int kEnd = -1;

    QIODevice& m_in;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_read = 0;
    bool m_ended = false;
    QString m_why;
    qsizetype m_textBytes = 0;
    /// The compact form of what was read, "check" left out, not yet in the check sum.
    QByteArray m_form;
    KeptCheckSum m_sum;

    QByteArray m_check;
    bool m_hasDeleteRace = false;
    bool m_deleteRace = false;
    bool m_hasDiscarded = false;
    bool m_discarded = false;
    bool m_hasFormat = false;
    bool m_hasLaps = false;
    bool m_hasRace = false;
    bool m_hasRacers = false;
    bool m_hasSummary = false;
    int m_version = 0;
    RaceResults m_results;
    /// Lap rows of each racer, as the file gives them.
    QHash<qint64, qsizetype> m_lapsOf;
    bool m_lapsInOrder = true;
    QVector<RaceResults::Racer> m_racers;
};

bool KeptReader::readLaps()
{
    const QString notLap = QStringLiteral("a lap row is not one a race end writes");
    if (!take('[')) {
        return refuse(notLap);
    }
    QByteArray value;
    qint64 racer = 0;
    qsizetype* laps = nullptr;
    // Room for the rows the file can hold, at the least bytes a row takes.
    m_results.m_lapRows.reserve(qsizetype(std::min<qint64>(RaceResults::kMostLapRows, m_in.size() / 40 + 1)));
    for (bool first = true; !takeIf(']'); first = false) {
        if ((!first && !take(',')) || !take('[')) {
            return m_why.isEmpty() ? refuse(notLap) : false;
        }
        if (m_results.m_lapRows.size() >= RaceResults::kMostLapRows) {
            return refuse(QStringLiteral("it holds more racers or laps than a race can"));
        }
        RaceResults::LapRow row;
        double* const columns[] = {nullptr, &row.lapNumber, &row.lapTime, &row.lagTime, &row.timeAtLap, &row.lapPlace};
        for (int column = quickRow(row) ? 7 : 0; column < 6; ++column) {
            if ((column > 0 && !take(',')) || !number(value, notLap)) {
                return m_why.isEmpty() ? refuse(notLap) : false;
            }
            if (column == 0) {
                if (!isRacerId(value)) {
                    return refuse(notLap);
                }
                row.racerId = value.toLongLong();
                continue;
            }
            // Elapsed times and lap durations are never negative; a gap to the leader is when
            // the leader by the rank method (the best lap, say) ended that lap later.
            const bool isTime = column == 2 || column == 4;
            if (!(isTime ? time(value, *columns[column]) : finite(value, *columns[column]))) {
                return false;
            }
            if (!isLapRowWhole(column, value.constData(), value.size())) {
                return refuse(notLap);
            }
            if (column == 5 && !take(']')) {
                return m_why.isEmpty() ? refuse(notLap) : false;
            }
        }
        // A race end writes each racer's laps together, in order: nothing to sort then.
        if (row.racerId != racer) {
            laps = &m_lapsOf[row.racerId];
            m_lapsInOrder = m_lapsInOrder && *laps == 0;
            racer = row.racerId;
        } else {
            m_lapsInOrder = m_lapsInOrder && row.lapNumber > m_results.m_lapRows.last().lapNumber;
        }
        if (++*laps > RaceResults::kMostLapsOfARacer) {
            return refuse(QStringLiteral("it holds more laps of racer %1 than one racer can run").arg(row.racerId));
        }
        if (m_lapsOf.size() > RaceResults::kMostRacers) {
            return refuse(QStringLiteral("it holds more racers or laps than a race can"));
        }
        m_results.m_lapRows.append(row);
        sumForm();
    }
    return true;
}

bool KeptReader::readRace()
{
    const QString notRace = QStringLiteral("its race is not described as a kept race is");
    if (!take('{')) {
        return refuse(notRace);
    }
    static const char* const names[] = {"count_down_time",
                                        "date_added",
                                        "event_id",
                                        "event_name",
                                        "min_lap_time",
                                        "num_laps",
                                        "race_type",
                                        "rankmethod",
                                        "round_type",
                                        "time_limit"};
    RaceResults::RaceRow& row = m_results.m_raceRow;
    QString eventId;
    QByteArray name;
    QByteArray value;
    const auto whole = [&](int& into) {
        bool ok = false;
        into = value.toInt(&ok);
        return isWholeText(value) && ok;
    };
    for (int i = 0; i < 10; ++i) {
        if (!memberName(name, i == 0)) {
            return m_why.isEmpty() ? refuse(notRace) : false;
        }
        if (name != names[i]) {
            return refuse(notRace);
        }
        formKey(name, i == 0);
        bool ok = true;
        switch (i) {
        case 0:
            ok = number(value, notRace, kLongestSetting) && whole(row.countDownTime);
            break;
        case 1:
            ok = text(row.dateAdded);
            break;
        case 2:
            ok = number(value, notRace, kLongestSetting) && isWholeWithin(value, 1, std::numeric_limits<int>::max()) &&
                 whole(m_results.m_eventId);
            break;
        case 3:
            ok = text(row.name) && !row.name.isEmpty();
            break;
        case 4:
            // A race's settings keep what their fields allow, a negative number included.
            if (!number(value, notRace, kLongestSetting) || !finite(value, row.minLapTime)) {
                return m_why.isEmpty() ? refuse(notRace) : false;
            }
            break;
        case 5:
            ok = number(value, notRace, kLongestSetting) && whole(row.numLaps);
            break;
        case 6:
            ok = text(row.raceType);
            break;
        case 7:
            ok = text(row.rankMethod);
            break;
        case 8:
            ok = text(row.roundType);
            break;
        case 9:
            if (!number(value, notRace, kLongestSetting) || !finite(value, row.timeLimit)) {
                return m_why.isEmpty() ? refuse(notRace) : false;
            }
            break;
        }
        if (!ok) {
            return m_why.isEmpty() ? refuse(notRace) : false;
        }
    }
    if (peek() != '}') {
        return refuse(notRace);
    }
    ++m_at;
    m_form += '}';
    m_results.m_eventName = row.name;
    // Free Play is never stored: no race end keeps one. A race type or rank method the lists do
    // not hold (a profile of another version) runs all the same, and its race end keeps it.
    if (raceTypeOf(row.raceType) == RaceType::FreePlay) {
        return refuse(
            QStringLiteral("its race type \"%1\" is not one whose results this program stores").arg(row.raceType));
    }
    return true;
}

bool KeptReader::readRacers()
{
    const QString notRacers = QStringLiteral("its racers do not go with its summary rows");
    if (!take('[')) {
        return refuse(notRacers);
    }
    QByteArray id;
    for (bool first = true; !takeIf(']'); first = false) {
        if (m_racers.size() >= RaceResults::kMostRacers) {
            return refuse(QStringLiteral("it holds more racers or laps than a race can"));
        }
        RaceResults::Racer racer;
        const bool shaped = (first || take(',')) && take('[') && number(id, notRacers) && isRacerId(id) && take(',') &&
                            text(racer.name) && take(',') && text(racer.transponder) && take(']');
        if (!shaped) {
            return m_why.isEmpty() ? refuse(notRacers) : false;
        }
        racer.id = QString::number(id.toLongLong());
        m_racers.append(racer);
    }
    return true;
}

bool KeptReader::readSummary()
{
    const QString notSummary = QStringLiteral("a summary row is not one a race end writes");
    if (!take('[')) {
        return refuse(notSummary);
    }
    QByteArray name;
    QByteArray value;
    QSet<qint64> inSummary;
    for (bool first = true; !takeIf(']'); first = false) {
        if (m_results.m_summary.size() >= RaceResults::kMostRacers) {
            return refuse(QStringLiteral("it holds more racers or laps than a race can"));
        }
        if ((!first && !take(',')) || !take('{') || !memberName(name, true)) {
            return m_why.isEmpty() ? refuse(notSummary) : false;
        }
        const bool insert = name == "insert";
        if (!insert && name != "clear") {
            return refuse(notSummary);
        }
        formKey(name, true);
        RaceResults::SummaryEntry entry{insert, {}};
        if (!take('[')) {
            return m_why.isEmpty() ? refuse(notSummary) : false;
        }
        for (int column = 0; column < (insert ? 6 : 1); ++column) {
            if ((column > 0 && !take(',')) || !number(value, notSummary)) {
                return m_why.isEmpty() ? refuse(notSummary) : false;
            }
            double read = 0;
            // racer_id, rank, average_time, best_time, best_lap, laps_leading: the average and
            // the best lap's time are durations.
            if (!(column == 2 || column == 3 ? time(value, read) : finite(value, read))) {
                return false;
            }
            if (!isSummaryWhole(column, value)) {
                return refuse(notSummary);
            }
            entry.values.append(QString::fromLatin1(value));
        }
        if (!take(']') || !take('}')) {
            return m_why.isEmpty() ? refuse(notSummary) : false;
        }
        if (!isRacerId(entry.values.first().toLatin1())) {
            return refuse(notSummary);
        }
        // A number read back as the database stores it: "07" and "7" are one racer.
        const qint64 racer = entry.values.first().toLongLong();
        if (inSummary.contains(racer)) {
            return refuse(QStringLiteral("it holds two summary rows of racer %1").arg(racer));
        }
        inSummary.insert(racer);
        m_results.m_summary.append(entry);
    }
    return true;
}

bool KeptReader::readVersion()
{
    // A whole number, as the file's writer gives it.
    QByteArray digits;
    for (peek(); m_at < m_buffer.size() && digits.size() < 9; fill(1)) {
        const char c = m_buffer[m_at];
        if (c < '0' || c > '9') {
            break;
        }
        digits += c;
        ++m_at;
    }
    m_form += digits;
    m_version = digits.isEmpty() || digits.startsWith('0') ? 0 : digits.toInt();
    return true;
}

std::optional<RaceResults> KeptReader::read(QString* error)
{
    const auto refused = [&]() -> std::optional<RaceResults> {
        if (error) {
            *error = m_why;
        }
        return std::nullopt;
    };
    const QString notLaidOut = QStringLiteral("it is not laid out as this program writes kept results");
    if (peek() != '{') {
        notWhole(peek() == kEnd ? QStringLiteral("it is empty") : QStringLiteral("\"{\" expected"));
        return refused();
    }
    ++m_at;
    m_form += '{';
    // The members in the order the writer gives them, "check" first and left out of its sum.
    static const char* const names[] = {
        "check", "delete_race", "discarded", "format", "laps", "race", "racers", "summary", "version"};
    int next = 0;
    bool firstSummed = true;
    QByteArray name;
    for (bool first = true;; first = false) {
        if (!memberName(name, first)) {
            refuse(notLaidOut);
            return refused();
        }
        if (name.isEmpty()) {
            break;
        }
        while (next < 9 && name != names[next]) {
            ++next;
        }
        if (next == 9) {
            refuse(notLaidOut);
            return refused();
        }
        const int member = next++;
        bool ok = true;
        if (member == 0) {
            bool plain = true;
            ok = rawString(m_check, 64, plain, notLaidOut);
            if (!ok && m_why.isEmpty()) {
                refuse(QStringLiteral("its check sum does not match its contents: it was changed or cut short"));
            }
            if (!ok) {
                return refused();
            }
            continue;
        }
        formKey(name, firstSummed);
        firstSummed = false;
        switch (member) {
        case 1:
            ok = m_hasDeleteRace = boolean(m_deleteRace);
            break;
        case 2:
            ok = m_hasDiscarded = boolean(m_discarded);
            break;
        case 3: {
            QString format;
            ok = text(format);
            if (ok && format != QLatin1String(kKeptFormat)) {
                ok = refuse(QStringLiteral("it is not a file of kept race results"));
            }
            m_hasFormat = ok;
            break;
        }
        case 4:
            ok = m_hasLaps = readLaps();
            break;
        case 5:
            ok = m_hasRace = readRace();
            break;
        case 6:
            ok = m_hasRacers = readRacers();
            break;
        case 7:
            ok = m_hasSummary = readSummary();
            break;
        case 8:
            ok = readVersion();
            break;
        }
        if (!ok) {
            if (m_why.isEmpty()) {
                refuse(member == 1 || member == 2 ? QStringLiteral("its race is not described as a kept race is")
                                                  : notLaidOut);
            }
            return refused();
        }
    }
    ++m_at;
    m_form += '}';
    // A race end ends the file with one line end; anything else after the object (a NUL and
    // bytes never read nor summed) is no file it wrote.
    fill(2);
    if (!m_why.isEmpty()) {
        return refused();
    }
    const qsizetype after = m_buffer.size() - m_at;
    if (after > 1 || (after == 1 && m_buffer[m_at] != '\n')) {
        notWhole(QStringLiteral("more follows its end"));
        return refused();
    }
    if (!m_hasFormat) {
        refuse(QStringLiteral("it is not a file of kept race results"));
        return refused();
    }
    if (m_version < 1 || m_version > kKeptVersion) {
        refuse(QStringLiteral("it is of a version this program does not read"));
        return refused();
    }
    m_sum.addData(m_form);
    if (m_check != m_sum.hexResult()) {
        refuse(QStringLiteral("its check sum does not match its contents: it was changed or cut short"));
        return refused();
    }
    std::optional<RaceResults> results = settle();
    return results ? results : refused();
}

std::optional<RaceResults> KeptReader::settle()
{
    const bool described = m_hasDeleteRace && m_hasLaps && m_hasRace && m_hasSummary &&
                           (m_version == 1 || m_hasRacers) && (m_version < 3 || m_hasDiscarded);
    if (!described) {
        refuse(QStringLiteral("its race is not described as a kept race is"));
        return std::nullopt;
    }
    RaceResults& results = m_results;
    results.m_fromKept = true;
    results.m_deletesRace = m_deleteRace;
    results.m_discarded = m_version >= 3 && m_discarded;
    QSet<qint64> inSummary;
    QSet<qint64> withLaps;
    for (const RaceResults::SummaryEntry& entry : std::as_const(results.m_summary)) {
        const qint64 racer = entry.values.first().toLongLong();
        inSummary.insert(racer);
        if (entry.insert) {
            withLaps.insert(racer);
        }
    }
    for (auto it = m_lapsOf.cbegin(); it != m_lapsOf.cend(); ++it) {
        if (!withLaps.contains(it.key())) {
            refuse(QStringLiteral("a lap row is not one a race end writes"));
            return std::nullopt;
        }
    }
    // No lap twice: each racer's laps together and rising (as a race end writes them) hold
    // none; otherwise sorted, a lap given twice lies next to itself.
    if (!m_lapsInOrder) {
        QVector<std::pair<qint64, double>> laps;
        laps.reserve(results.m_lapRows.size());
        for (const RaceResults::LapRow& row : std::as_const(results.m_lapRows)) {
            laps.append({row.racerId, row.lapNumber});
        }
        std::sort(laps.begin(), laps.end());
        const auto twice = std::adjacent_find(laps.cbegin(), laps.cend());
        if (twice != laps.cend()) {
            refuse(QStringLiteral("it holds lap %1 of racer %2 twice")
                       .arg(RaceNumbers::shortest(twice->second))
                       .arg(twice->first));
            return std::nullopt;
        }
    }
    results.m_hadLaps = !withLaps.isEmpty();
    // A discarded race keeps nothing but the deletion of its row.
    if (results.m_deletesRace == results.m_hadLaps || (results.m_discarded && !results.m_summary.isEmpty())) {
        refuse(QStringLiteral("its rows do not go together as a race end writes them"));
        return std::nullopt;
    }
    results.m_racersNamed = m_version >= 2;
    if (results.m_racersNamed) {
        // Each racer of the summary named once, and no other.
        QSet<QString> named;
        for (const RaceResults::Racer& racer : std::as_const(m_racers)) {
            if (named.contains(racer.id) || !inSummary.contains(racer.id.toLongLong())) {
                refuse(QStringLiteral("its racers do not go with its summary rows"));
                return std::nullopt;
            }
            named.insert(racer.id);
        }
        if (named.size() != inSummary.size()) {
            refuse(QStringLiteral("its racers do not go with its summary rows"));
            return std::nullopt;
        }
        results.m_racers = m_racers;
    } else {
        for (const RaceResults::SummaryEntry& entry : std::as_const(results.m_summary)) {
            results.m_racers.append({QString::number(entry.values.first().toLongLong()), QString(), QString()});
        }
    }
    return std::move(m_results);
}

std::optional<RaceResults> RaceResults::readKept(QIODevice& in, QString* error)
{
    return KeptReader(in).read(error);
}

std::optional<RaceResults> RaceResults::fromKept(const QJsonObject& kept, QString* error)
{
    QByteArray bytes = QJsonDocument(kept).toJson(QJsonDocument::Compact);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return readKept(in, error);
}

QByteArray RaceResults::keptBytes() const
{
    // Numbers as text: a parser may read a whole double back as an integer and write it
    // otherwise, which the check sum would take for an edit. Members in name order, as a JSON
    // object's are: the check sum is taken over the compact form of the members after "check".
    KeptWriter file;
    file.add("{");
    file.key("delete_race", true);
    file.add(m_deletesRace ? "true" : "false");
    file.key("discarded");
    file.add(m_discarded ? "true" : "false");
    file.key("format");
    file.add(jsonText(QString::fromLatin1(kKeptFormat)));
    file.key("laps");
    file.add("[");
    for (qsizetype i = 0; i < m_lapRows.size(); ++i) {
        const LapRow& row = m_lapRows[i];
        if (i > 0) {
            file.add(",");
        }
        file.lineEnd();
        file.add("[\"" + QByteArray::number(row.racerId) + "\",\"" + numberText(row.lapNumber) + "\",\"" +
                 numberText(row.lapTime) + "\",\"" + numberText(row.lagTime) + "\",\"" + numberText(row.timeAtLap) +
                 "\",\"" + numberText(row.lapPlace) + "\"]");
    }
    file.add("]");
    file.key("race");
    const QByteArray race[][2] = {
        {"count_down_time", jsonText(QString::number(m_raceRow.countDownTime))},
        {"date_added", jsonText(m_raceRow.dateAdded)},
        {"event_id", jsonText(QString::number(m_eventId))},
        {"event_name", jsonText(m_raceRow.name)},
        {"min_lap_time", '"' + numberText(m_raceRow.minLapTime) + '"'},
        {"num_laps", jsonText(QString::number(m_raceRow.numLaps))},
        {"race_type", jsonText(m_raceRow.raceType)},
        {"rankmethod", jsonText(m_raceRow.rankMethod)},
        {"round_type", jsonText(m_raceRow.roundType)},
        {"time_limit", '"' + numberText(m_raceRow.timeLimit) + '"'},
    };
    file.add("{");
    for (const auto& [name, value] : race) {
        file.add((name == race[0][0] ? "\"" : ",\"") + name + "\":" + value);
    }
    file.add("}");
    file.key("racers");
    file.add("[");
    for (qsizetype i = 0; i < m_racers.size(); ++i) {
        const Racer& racer = m_racers[i];
        file.add((i > 0 ? ",[" : "[") + jsonText(racer.id) + ',' + jsonText(racer.name) + ',' +
                 jsonText(racer.transponder) + ']');
    }
    file.add("]");
    file.key("summary");
    file.add("[");
    for (qsizetype i = 0; i < m_summary.size(); ++i) {
        const SummaryEntry& entry = m_summary[i];
        QByteArray values;
        for (const QString& value : entry.values) {
            values += (values.isEmpty() ? "" : ",") + jsonText(value);
        }
        if (i > 0) {
            file.add(",");
        }
        file.lineEnd();
        file.add((entry.insert ? "{\"insert\":[" : "{\"clear\":[") + values + "]}");
    }
    file.add("]");
    file.key("version");
    file.add(QByteArray::number(kKeptVersion));
    file.add("}");
    file.lineEnd();
    const QByteArray sum = file.sum();
    return "{\"check\":\"" + sum + "\",\n" + file.out().mid(1);
}

QJsonObject RaceResults::toKept() const
{
    return QJsonDocument::fromJson(keptBytes()).object();
}
