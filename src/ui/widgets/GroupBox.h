#pragma once

#include <QGroupBox>

/// A framed group of controls, without a caption unless designed. Its members are its
/// children, placed by window coordinates like every other control.
class GroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit GroupBox(QWidget* parent = nullptr);

    /// Sets the title and makes the font smaller while it does not fit (ControlBuilder::fitText).
    void setTitle(const QString& text);
};
