#include "ui/widgets/TextField.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "ui/widgets/KeyText.h"

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Text, QColor(0, 0, 0));
    colors.setColor(QPalette::Base, QColor(255, 255, 255));
    setPalette(colors);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (onTextChange) {
            onTextChange();
        }
    });
}

void TextField::setMask(const QString& mask)
{
    m_mask = mask;
    if (mask.isEmpty()) {
        setValidator(nullptr);
        return;
    }
    QString pattern;
    for (const QChar c : mask) {
        if (c == QLatin1Char('9') || c == QLatin1Char('#')) {
            pattern += QStringLiteral("[0-9]?");
        } else if (c == QLatin1Char('&')) {
            pattern += QStringLiteral(".?");
        } else {
            pattern += QRegularExpression::escape(QString(c)) + QLatin1Char('?');
        }
    }
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (onKeyDown) {
        const QString key = typedKeyText(*event);
        if (!key.isEmpty() && onKeyDown(key)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
