/*
 * Installs a key-press filter on a field that swallows any key whose text is not in the allowed
 * set plus the field's extra characters. attach makes the filter a child of the field and installs
 * it, so the filter goes when the field goes. eventFilter maps each press through keyText and asks
 * accepts.
 */
#include "core/AllowedTextFilter.h"

#include <QKeyEvent>

#include "core/Globals.h"

AllowedTextFilter::AllowedTextFilter(QObject* field, QString extra)
    : QObject(field)
    , m_extra(std::move(extra))
{
    setObjectName(QStringLiteral("AllowedTextFilter"));
}

AllowedTextFilter* AllowedTextFilter::attach(QObject* field, const QString& extra)
{
    auto* filter = new AllowedTextFilter(field, extra);
    field->installEventFilter(filter);
    return filter;
}

bool AllowedTextFilter::accepts(const QString& keyText, const QString& extra)
{
    // Before start-up has built the set the fields still take what they always take.
    const QString& set = G_allowedtext.isEmpty() ? GM_AllowedTextSet() : G_allowedtext;
    // The key text must appear as one contiguous run, so a text of several characters passes only
    // when it occurs in that order in the set.
    return (set + extra).contains(keyText, Qt::CaseSensitive);
}

// Editing keys have no printable text, so they become the control bytes the set lists for them;
// every other key uses its own text.
QString AllowedTextFilter::keyText(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Delete:
        return QString(QChar(127));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(9));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(13));
    default:
        return event.text();
    }
}

bool AllowedTextFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are filtered; returning true drops the press, and every other event goes on
    // to the base class.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!accepts(keyText(*key), m_extra)) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
