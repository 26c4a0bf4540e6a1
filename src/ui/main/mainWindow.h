#pragma once

#include <QMainWindow>

/// The main window; stand-in until the window's own issues land: an empty window
/// titled "Brenmoor Racing".
class mainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit mainWindow(QWidget* parent = nullptr);
};
