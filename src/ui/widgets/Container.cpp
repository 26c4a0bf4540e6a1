#include "ui/widgets/Container.h"

Container::Container(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}
