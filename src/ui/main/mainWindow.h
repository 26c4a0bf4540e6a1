#pragma once

#include <QMainWindow>

/// Stand-in main window until the window's own issues land: an empty window titled
/// "Brenmoor Racing" that closes the splash window once it is open.
class mainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// The one main window, created on first use; its open handler has run when this returns.
    static mainWindow* instance();

    /// True once the open handler has finished.
    bool windowOpened = false;

private:
    explicit mainWindow(QWidget* parent = nullptr);
    /// Makes the window a primary full-screen window where the system knows that, then closes
    /// the splash window.
    void Event_Open();
};
