#include "prefs/Preferences.h"

#include <QLocale>

#include "race/raceObject.h"

// Stand-in store until the preferences land: no defaults, nothing stored.
Preferences* G_Preferences = nullptr;

Preferences::Preferences(QObject* parent)
    : QObject(parent)
    , theRaceObject(std::make_unique<raceObject>())
{
    theRaceObject->loadSettings(*this);
}

Preferences::~Preferences() = default;

QString Preferences::createColor(const QColor& c) const
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool Preferences::readB(const QString& key)
{
    return readS(key).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QColor Preferences::readC(const QString&)
{
    return QColor(184, 184, 184);
}

double Preferences::readD(const QString& key)
{
    return readS(key).toDouble();
}

int Preferences::readI(const QString& key)
{
    return int(readD(key));
}

QString Preferences::readS(const QString& key)
{
    return cache.value(key, defaults.value(key));
}

void Preferences::readPreferences()
{
}

void Preferences::readSpeechText()
{
}

void Preferences::write(const QString& key, bool value)
{
    write(key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void Preferences::write(const QString& key, const QColor& value)
{
    write(key, createColor(value));
}

void Preferences::write(const QString& key, double value)
{
    write(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void Preferences::write(const QString& key, int value)
{
    write(key, QString::number(value));
}

void Preferences::write(const QString& key, const QString& value)
{
    cache.insert(key, value);
}
