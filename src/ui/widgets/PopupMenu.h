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

    /// Replaces the rows, keeping the chosen row when its text is still listed; Change does not
    /// run. Rows equal to the shown ones leave the list untouched.
    virtual void replaceRows(const QStringList& rows);

    /// Replaces the rows with what `rows` gives once the event being handled is done, or as the
    /// popup opens if that comes first: a refill asked for by the list's own focus or pointer
    /// must not pull rows from under the popup's choice. A list gone meanwhile drops the call.
    void replaceRowsLater(std::function<QStringList()> rows);

    void showPopup() override;

    /// The rows as shown, first to last.
    QStringList rowTexts() const;

    /// True once the user has chosen a row or typed into the box since forgetUserChoice();
    /// a row set by code is no choice of the user's.
    bool userChose() const
    {
        return m_userChose;
    }

    void forgetUserChoice()
    {
        m_userChose = false;
    }

protected:
    /// The selection changed; a combo box reports its value instead.
    virtual void selectionChanged();

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void noteUserChoice()
    {
        m_userChose = true;
    }

private:
    void replacePendingRows();

    bool m_userChose = false;
    std::function<QStringList()> m_pendingRows;
};
