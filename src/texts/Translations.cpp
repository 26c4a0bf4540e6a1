#include "texts/Translations.h"

#include <QCoreApplication>

namespace Translations {

QString t_countdown(const QString&)
{
    return QCoreApplication::translate("Translations", "Count Down");
}

QString language(const QString&)
{
    return QStringLiteral("English (Default)");
}

} // namespace Translations
