#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

/// The first window of a start: the product logo (or, without it, the product name) and one
/// line of progress text. Start-up shows it, GM_LogToSplash writes its progress line and the
/// main window closes it when it is ready. It takes no input.
class splashScreen final : public QWidget
{
    Q_OBJECT

public:
    /// The open splash window, created (hidden, with the logo-or-name rule applied) when none
    /// is open.
    static splashScreen* instance();
    /// The open splash window, or null; never creates one.
    static splashScreen* openInstance();

    QLabel* StaticText_Name() const
    {
        return m_name;
    }

    QLabel* StaticText_Message() const
    {
        return m_message;
    }

    /// Replaces the progress line and redraws at once, since no events run during start-up.
    /// Does nothing while the window is not visible.
    void showProgress(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit splashScreen(QWidget* parent = nullptr);
    /// Shows the logo "theme/BrenmoorRacingLogo.jpg" beside the program as the backdrop and
    /// hides the product name; without a readable logo, shows the name.
    void Event_Open();

    QLabel* m_name = nullptr;
    QLabel* m_message = nullptr;
    QImage m_backdrop;
};
