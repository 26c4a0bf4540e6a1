#include "ui/widgets/PopupMenu.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QSignalBlocker>
#include <utility>

#include "ui/widgets/ControlBuilder.h"

PopupMenu::PopupMenu(QWidget* parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { selectionChanged(); });
    // Raised only for the user's own choice, by the mouse or the keys, also of the row shown.
    connect(this, &QComboBox::activated, this, [this] { noteUserChoice(); });
    // Every row is a text the box may show: the font fits the widest, whenever the rows or the
    // typed text change.
    auto fit = [this] { ControlBuilder::fitText(*this); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, fit);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, fit);
    connect(model(), &QAbstractItemModel::modelReset, this, fit);
    connect(model(), &QAbstractItemModel::dataChanged, this, fit);
    connect(this, &QComboBox::currentTextChanged, this, fit);
}

bool PopupMenu::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && ControlBuilder::showWholeText(*this, *static_cast<QHelpEvent*>(event))) {
        return true;
    }
    return QComboBox::event(event);
}

void PopupMenu::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    ControlBuilder::fitText(*this);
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
