/*
 * Turns each mask character into one optional element of a regular expression. GM_FitsEntryMask
 * anchors the pattern, so the whole text must match.
 */
#include "core/EntryMask.h"

#include <QRegularExpression>

QString GM_EntryMaskPattern(const QString& mask)
{
    QString pattern;
    for (const QChar c : mask) {
        if (c == QLatin1Char('9') || c == QLatin1Char('#')) {
            pattern += QStringLiteral("[0-9]?");
        } else if (c == QLatin1Char('&')) {
            pattern += QStringLiteral(".?");
        } else {
            // Escaping keeps characters like '.' literal. For example, "9.9" becomes
            // "[0-9]?\.?[0-9]?", which accepts "", "5." or "5.5".
            pattern += QRegularExpression::escape(QString(c)) + QLatin1Char('?');
        }
    }
    return pattern;
}

bool GM_FitsEntryMask(const QString& mask, const QString& text)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(GM_EntryMaskPattern(mask)));
    return expression.match(text).hasMatch();
}
