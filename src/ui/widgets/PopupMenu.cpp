#include "ui/widgets/PopupMenu.h"

#include <QSignalBlocker>
#include <utility>

PopupMenu::PopupMenu(QWidget* parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { selectionChanged(); });
    // Raised only for the user's own choice, by the mouse or the keys, also of the row shown.
    connect(this, &QComboBox::activated, this, [this] { noteUserChoice(); });
}

QStringList PopupMenu::rowTexts() const
{
    QStringList rows;
    for (int row = 0; row < count(); ++row) {
        rows.append(itemText(row));
    }
    return rows;
}

void PopupMenu::replaceRows(const QStringList& rows)
{
    if (rows == rowTexts()) {
        return;
    }
    const QString chosen = currentIndex() >= 0 ? currentText() : QString();
    const bool wasChosen = currentIndex() >= 0;
    const QSignalBlocker quiet(this);
    clear();
    addItems(rows);
    setCurrentIndex(wasChosen ? findText(chosen, Qt::MatchFixedString | Qt::MatchCaseSensitive) : -1);
}

void PopupMenu::replaceRowsLater(std::function<QStringList()> rows)
{
    m_pendingRows = std::move(rows);
    QMetaObject::invokeMethod(this, &PopupMenu::replacePendingRows, Qt::QueuedConnection);
}

void PopupMenu::replacePendingRows()
{
    if (m_pendingRows) {
        const auto rows = std::exchange(m_pendingRows, {});
        replaceRows(rows());
    }
}

void PopupMenu::showPopup()
{
    // The rows are refilled before the popup lists them, never under it.
    replacePendingRows();
    QComboBox::showPopup();
}

void PopupMenu::selectionChanged()
{
    if (onChange) {
        onChange();
    }
}
