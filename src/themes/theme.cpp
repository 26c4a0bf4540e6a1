#include "themes/theme.h"

theme::theme(QObject* parent)
    : QObject(parent)
{
}
