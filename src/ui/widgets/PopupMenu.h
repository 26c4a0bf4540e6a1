#pragma once

#include <QComboBox>
#include <functional>

#include "ui/widgets/OpenEvent.h"

/// A drop-down list of texts. Selecting a row in code raises Change as a user's choice does.
class PopupMenu : public QComboBox, public OpenEvent
{
    Q_OBJECT

public:
    explicit PopupMenu(QWidget* parent = nullptr);

    /// The selected row, -1 for none.
    int listIndex() const
    {
        return currentIndex();
    }

    void setListIndex(int index)
    {
        setCurrentIndex(index);
    }

    /// Runs when the selection changes (a combo box: when its value changes).
    std::function<void()> onChange;

protected:
    /// The selection changed; a combo box reports its value instead.
    virtual void selectionChanged();
};
