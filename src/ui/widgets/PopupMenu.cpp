#include "ui/widgets/PopupMenu.h"

PopupMenu::PopupMenu(QWidget* parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { selectionChanged(); });
}

void PopupMenu::selectionChanged()
{
    if (onChange) {
        onChange();
    }
}
