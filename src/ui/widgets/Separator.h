#pragma once

#include <QFrame>

/// A thin separator line across its width.
class Separator : public QFrame
{
    Q_OBJECT

public:
    explicit Separator(QWidget* parent = nullptr);
};
