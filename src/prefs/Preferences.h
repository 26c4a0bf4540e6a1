#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/Globals.h"
#include "core/Sound.h"

/// The home of the settings (a key/value store over preferences_table with defaults and a
/// read cache) and of the values the whole program shares. One instance: G_Preferences.
/// The race object is not among them: it reads its settings from here (raceObject::followSettings).
class Preferences : public QObject
{
    Q_OBJECT

public:
    explicit Preferences(QObject* parent = nullptr);
    ~Preferences() override;

    QString createColor(const QColor& color) const;
    bool readB(const QString& key);
    QColor readC(const QString& key);
    double readD(const QString& key);
    int readI(const QString& key);
    QString readS(const QString& key);
    /// Copies the stored preferences into the fields, then raises preferencesRead.
    virtual void readPreferences();
    /// Sets the spoken phrases that the file named by "languageFile" gives.
    void readSpeechText();
    /// The lap-time format of an accuracy row: 0 automatic (thousandths for the makes that
    /// deliver them, letter case ignored), 1 hundredths, 2 thousandths.
    static QString lapTimeFormatFor(int accuracyRow, const QString& hardwareType);
    void write(const QString& key, bool value);
    void write(const QString& key, const QColor& value);
    void write(const QString& key, double value);
    void write(const QString& key, int value);
    void write(const QString& key, const QString& value);

    void write(const QString& key, const char* value)
    {
        write(key, QString::fromUtf8(value));
    }

    /// Stores several keys' texts in one transaction: all of them or, when the database refuses
    /// one, none (the cache keeps the texts). A database another program holds is waited for
    /// once, not once a key.
    void write(const QList<std::pair<QString, QString>>& values);

    double appStartTime = 0;
    QImage backgroundImage;
    QHash<QString, QString> cache;
    QStringList chassisParts;
    QStringList classParts;
    QImage clubLogo;
    QString clubLogoPath;
    QStringList crystals;
    QImage emptyRacerImage;
    QImage emptyRacerMaskImage;
    QString hardwareType;
    QString lapTimeFormat = QStringLiteral("0.00");
    QImage mainLogoImage;
    QImage mainLogoImageMask;
    QStringList makeParts;
    int maxRacers = kRaceRows;
    QStringList modelParts;
    QStringList motorParts;
    int rankAnnInterval = 4;
    bool rankAnnoucements = false;
    QString relayPort = QStringLiteral("None");
    int rowSpacing = 13;
    QStringList scaleParts;
    /// One colour per race-screen row.
    QVector<QColor> slotColors = QVector<QColor>(kRaceRows, QColor(0, 0, 0));
    QHash<QString, QString> speechText;
    Sound S_CarLapBeep;
    Sound S_Countdown0;
    Sound S_CountdownBeep;
    Sound S_EndTheRace;
    bool useAudio = false;

signals:
    /// The stored preferences have been read into the fields again (after an import of an
    /// older installation, for example); whoever copies settings from them copies them anew.
    void preferencesRead();

private:
    void loadDefaults();
    void upgradePreferences();
    void readCrystals();
    void readRaceParts();
    /// The key's text: the cached one, else the stored one, else the default; a stored empty
    /// value counts as absent.
    QString readRaw(const QString& key);
    /// Stores the key's text in the cache and the table, and commits; a write the database
    /// refuses is rolled back (the cache keeps the text).
    void writeRaw(const QString& key, const QString& value);
    QColor getColor(const QString& text) const;

    QHash<QString, QString> defaults;
};

extern Preferences* G_Preferences;
