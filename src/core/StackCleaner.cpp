/*
 * Turns the frames of a stack into readable lines. CleanStack hands each frame to
 * CleanMangledFunction and keeps the non-empty results in frame order. A frame holding '%' is
 * split into name, result codes and parameter codes. Both code runs go through ParseParams, and
 * marker characters in the name become parameter prefixes or the declaration kind. A frame without
 * '%' is trimmed and passed through unless its name is one of the start-up frames. ParseParams
 * reads codes one character at a time and applies array and byref marks only after all types are
 * known.
 */
#include "core/StackCleaner.h"

#include <QVector>

namespace StackCleaner {

namespace {

// Native frames of the start-up machinery beneath every stack: the process entry, the main
// entry, the application's creation and its event loop.
const QStringList kStartupFrames = {
    QStringLiteral("_start"),
    QStringLiteral("__libc_start_main"),
    QStringLiteral("__libc_start_call_main"),
    QStringLiteral("main"),
    QStringLiteral("QApplication::QApplication"),
    QStringLiteral("QGuiApplication::QGuiApplication"),
    QStringLiteral("QCoreApplication::QCoreApplication"),
    QStringLiteral("QCoreApplication::exec"),
    QStringLiteral("QGuiApplication::exec"),
    QStringLiteral("QApplication::exec"),
};

// The name is the text before the first '('. With no '(' the index is -1 and left() keeps the
// whole text, so "main" and "main(int, char**)" both match, exactly and with letter case counted.
bool isStartupFrame(const QString& frame)
{
    const QString name = frame.left(frame.indexOf(QLatin1Char('('))).trimmed();
    return kStartupFrames.contains(name);
}

// A non-digit counts as 0, so "ix" gives "int0".
int digitValue(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

// {"string", "double"} gives "( string, double )"; an empty list gives "()" with no blanks.
QString parameterList(const QStringList& params)
{
    if (params.isEmpty()) {
        return QStringLiteral("()");
    }
    return QStringLiteral("( ") + params.join(QStringLiteral(", ")) + QStringLiteral(" )");
}

} // namespace

QStringList ParseParams(const QString& codes)
{
    // Signed, Unsigned, Float and Array each take exactly one following character; Object takes
    // characters until '>'.
    enum class State
    {
        Start,
        Signed,
        Unsigned,
        Float,
        Object,
        Array
    };
    State state = State::Start;
    QStringList types;
    QVector<qsizetype> arrayPositions;
    QVector<int> arrayDimensions;
    QVector<qsizetype> byrefPositions;
    QString objectName;

    for (const QChar c : codes) {
        // Only type letters are read without regard to case; digits, '<', '>' and object names are
        // taken as written from c. Unknown characters in Start are skipped.
        const QChar code = c.toLower();
        switch (state) {
        case State::Start:
            if (code == QLatin1Char('b')) {
                types.append(QStringLiteral("boolean"));
            } else if (code == QLatin1Char('s')) {
                types.append(QStringLiteral("string"));
            } else if (code == QLatin1Char('c')) {
                types.append(QStringLiteral("color"));
            } else if (code == QLatin1Char('i')) {
                state = State::Signed;
            } else if (code == QLatin1Char('u')) {
                state = State::Unsigned;
            } else if (code == QLatin1Char('f')) {
                state = State::Float;
            } else if (code == QLatin1Char('o')) {
                state = State::Object;
                objectName.clear();
            } else if (code == QLatin1Char('a')) {
                state = State::Array;
            } else if (code == QLatin1Char('&')) {
                // Records the index the next type will take, so the mark comes before its type.
                byrefPositions.append(types.size());
            }
            break;
        case State::Signed:
        case State::Unsigned:
            // The digit is a width in bytes: "i4" gives "int32" and "u1" gives "uint8".
            types.append((state == State::Signed ? QStringLiteral("int") : QStringLiteral("uint")) +
                         QString::number(digitValue(c) * 8));
            state = State::Start;
            break;
        case State::Float:
            // Any other character is consumed and adds no type.
            if (c == QLatin1Char('4')) {
                types.append(QStringLiteral("single"));
            } else if (c == QLatin1Char('8')) {
                types.append(QStringLiteral("double"));
            }
            state = State::Start;
            break;
        case State::Object:
            // An object name with no closing '>' adds nothing.
            if (c == QLatin1Char('>')) {
                types.append(objectName);
                objectName.clear();
                state = State::Start;
            } else if (c != QLatin1Char('<')) {
                objectName += c;
            }
            break;
        case State::Array:
            // Dimension n later gives n-1 commas: "a2s" gives "string(,)", and a dimension of 0 or
            // 1 gives "()".
            arrayPositions.append(types.size());
            arrayDimensions.append(digitValue(c));
            state = State::Start;
            break;
        }
    }

    // A mark with no type after it has nothing to decorate and is left out.
    for (qsizetype i = 0; i < arrayPositions.size(); ++i) {
        if (arrayPositions[i] < types.size()) {
            types[arrayPositions[i]] +=
                QLatin1Char('(') + QString(qMax(0, arrayDimensions[i] - 1), QLatin1Char(',')) + QLatin1Char(')');
        }
    }
    // Applied after the array marks, so "&a1i4" reads "byref int32()".
    for (const qsizetype position : byrefPositions) {
        if (position < types.size()) {
            types[position].prepend(QStringLiteral("byref "));
        }
    }
    return types;
}

QString CleanMangledFunction(const QString& frame)
{
    if (!frame.contains(QLatin1Char('%'))) {
        const QString native = frame.trimmed();
        return isStartupFrame(native) ? QString() : native;
    }
    // A frame with fewer than two '%' is dropped; parts after the third are ignored.
    const QStringList parts = frame.split(QLatin1Char('%'));
    if (parts.size() < 3) {
        return QString();
    }

    QString name = parts[0];
    QString result;
    if (!parts[1].isEmpty()) {
        // Only the last type of the result codes counts; no result codes leave the frame a Sub.
        const QStringList resultTypes = ParseParams(parts[1]);
        if (!resultTypes.isEmpty()) {
            result = resultTypes.last();
        }
    }
    QStringList params = ParseParams(parts[2]);

    // Markers on a frame without parameters have nothing to mark and are only removed.
    if (name.contains(QLatin1Char('$'))) {
        // A '$' marks the first parameter with "extends" and skips the owner check below.
        if (!params.isEmpty()) {
            params.first().prepend(QStringLiteral("extends "));
        }
        name.remove(QLatin1Char('$'));
    } else if (!params.isEmpty() &&
               params.first().compare(name.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0) {
        // A first parameter whose type equals the name's first dotted part, letter case aside, is
        // the owner and is removed: "Preferences.readS%s%o<Preferences>s" gives "Function
        // Preferences.readS( string ) as string".
        params.removeFirst();
    }
    if (name.contains(QLatin1Char('='))) {
        if (!params.isEmpty()) {
            params.last().prepend(QStringLiteral("assigns "));
        }
        name.remove(QLatin1Char('='));
    }
    if (name.contains(QLatin1Char('*'))) {
        if (!params.isEmpty()) {
            // With both '=' and '*', the last parameter reads "paramarray assigns ..." because '='
            // is applied first.
            params.last().prepend(QStringLiteral("paramarray "));
        }
        name.remove(QLatin1Char('*'));
    }
    QString kind;
    // A '#' makes an Event whatever the result, and only a Function gets " as" and its result.
    if (name.contains(QLatin1Char('#'))) {
        kind = QStringLiteral("Event");
        name.remove(QLatin1Char('#'));
    } else {
        kind = result.isEmpty() ? QStringLiteral("Sub") : QStringLiteral("Function");
    }

    QString declaration = kind + QLatin1Char(' ') + name + parameterList(params);
    if (kind == QLatin1String("Function")) {
        declaration += QStringLiteral(" as ") + result;
    }
    return declaration;
}

QStringList CleanStack(const QStringList& frames)
{
    QStringList lines;
    for (const QString& frame : frames) {
        const QString line = CleanMangledFunction(frame);
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

} // namespace StackCleaner
