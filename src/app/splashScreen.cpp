/*
 * Keeps at most one splash window alive through a guarded pointer: instance() builds one on demand
 * and openInstance() only reads it. Because the window deletes itself when closed, the pointer
 * falls back to null and the next instance() call builds a fresh window. The constructor lays out
 * a white window with a centred name label and a red progress label at the top left, then chooses
 * logo or name at once. showProgress swaps the progress text and repaints synchronously, and
 * paintEvent draws the logo, when one was read, over the filled background.
 */
#include "app/splashScreen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "core/Globals.h"

namespace {

// Guarded pointer: Qt sets it to null when the self-deleting window is destroyed, which is how
// instance() tells that none is open.
QPointer<splashScreen> s_open;

/// The product name's type: 32 units bold, as on the 72-dpi screens it was drawn for, and
/// smaller only where this system's font would not fit the whole name into its band.
QFont nameFont(const QString& text, int width)
{
    QFont font = QApplication::font();
    font.setBold(true);
    int size = 32;
    font.setPixelSize(size);
    // Steps down one pixel at a time with 8 as the floor, so a name that still does not fit at 8
    // pixels is drawn at 8 and runs past its band.
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > width) {
        font.setPixelSize(--size);
    }
    return font;
}

} // namespace

splashScreen* splashScreen::instance()
{
    if (!s_open) {
        s_open = new splashScreen;
    }
    return s_open;
}

splashScreen* splashScreen::openInstance()
{
    return s_open;
}

splashScreen::splashScreen(QWidget* parent)
    : QWidget(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("splashScreen"));
    // Deletion on close clears s_open, so a later instance() creates a new window rather than
    // returning a dead one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing it before the main window shows must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Brenmoor Racing"));
    resize(520, 190);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(background);

    m_name = new QLabel(QStringLiteral("Brenmoor Racing Software"), this);
    m_name->setObjectName(QStringLiteral("StaticText_Name"));
    m_name->setGeometry(20, 75, 480, 40);
    // The font is fitted to the width set by setGeometry just above, so the geometry has to come
    // first.
    m_name->setFont(nameFont(m_name->text(), m_name->width()));
    m_name->setAlignment(Qt::AlignCenter);
    QPalette black = m_name->palette();
    black.setColor(QPalette::WindowText, QColor(0, 0, 0));
    m_name->setPalette(black);

    m_message = new QLabel(QStringLiteral("Loading"), this);
    m_message->setObjectName(QStringLiteral("StaticText_Message"));
    m_message->setGeometry(0, 0, 256, 20);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette red = m_message->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_message->setPalette(red);

    for (QLabel* label : {m_name, m_message}) {
        // Transparent label backgrounds let the white fill, or the logo painted by paintEvent,
        // show behind the text.
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setWordWrap(false);
    }
    // Makes the logo-or-name choice once, while the window is still hidden.
    Event_Open();
}

void splashScreen::Event_Open()
{
    const QImage logo(GM_PathBeside(QStringLiteral("theme/BrenmoorRacingLogo.jpg")));
    // A missing or unreadable file gives a null image, and the name label then stands in for the
    // logo.
    if (!logo.isNull()) {
        m_backdrop = logo;
        m_name->hide();
    } else {
        m_name->show();
    }
}

void splashScreen::showProgress(const QString& text)
{
    if (!isVisible()) {
        return;
    }
    m_message->setText(text);
    repaint();
}

void splashScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_backdrop.isNull()) {
        QPainter painter(this);
        // The image is drawn unscaled from the top-left corner, and whatever lies beyond the
        // window is clipped.
        painter.drawImage(QPoint(0, 0), m_backdrop);
    }
}
