#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;

/// The key filter of the name-like fields: a key gets through only when its text occurs, byte
/// for byte and with letter case respected, in G_allowedtext extended by the field's own extra
/// characters; any other key is swallowed before it reaches the field.
///
/// The arrow keys, backspace and forward delete count as the control bytes the set holds for
/// them (28 to 31, 8, 127); Tab and Return are not in the set and are swallowed.
class AllowedTextFilter final : public QObject
{
    Q_OBJECT

public:
    /// Filters the key presses of field (which becomes the filter's parent).
    /// extra: the field's own additional characters, for example "@" for an e-mail field.
    static AllowedTextFilter* attach(QObject* field, const QString& extra = QString());

    /// Whether a key with this text passes a field with these extra characters.
    static bool accepts(const QString& keyText, const QString& extra = QString());
    /// The text the set compares for a key event (the control byte for the editing keys).
    static QString keyText(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AllowedTextFilter(QObject* field, QString extra);

    QString m_extra;
};
