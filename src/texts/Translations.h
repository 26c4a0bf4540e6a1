#pragma once

#include <QString>

// Stand-in until the named-text table lands.
namespace Translations {

QString t_countdown(const QString& language = QString());
QString language(const QString& language = QString());

} // namespace Translations
