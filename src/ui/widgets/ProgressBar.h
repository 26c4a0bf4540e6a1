#pragma once

#include <QProgressBar>

/// A progress bar from 0 to its maximum, without a percentage text.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);
};
