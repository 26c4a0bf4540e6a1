#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>
#include <memory>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "prefs/Preferences.h"

/// A program folder with a database holding an empty preferences_table, a recording notifier
/// and valid crystal and race-parts files, so that only what a test changes shows.
class PreferencesFixture : public ::testing::Test
{
protected:
    PreferencesFixture()
        : database(folder.filePath(QStringLiteral("BrenmoorDB")))
    {
        database.db().sqlExecute(
            QStringLiteral("CREATE TABLE preferences_table (id INTEGER PRIMARY KEY, name VARCHAR, value VARCHAR, "
                           "UNIQUE(name));"));
        database.db().commit();
        folder.writeFile(QStringLiteral("crystals.xml"), "<crystals><other>2.4 GHz</other></crystals>");
        folder.writeFile(QStringLiteral("raceparts.xml"), "<parts><scale>1/10</scale></parts>");
    }

    ~PreferencesFixture() override
    {
        if (G_Preferences == prefs.get()) {
            G_Preferences = nullptr;
        }
    }

    /// Creates the preferences object as start-up does.
    Preferences& create()
    {
        prefs.reset();
        notifier.notices.clear();
        prefs = std::make_unique<Preferences>();
        return *prefs;
    }

    /// Stores a row directly, as an earlier run would have left it.
    void store(const QString& key, const QString& value)
    {
        database.db().sqlExecute(
            QStringLiteral("INSERT OR REPLACE INTO preferences_table (name, value) VALUES (?, ?);"), {key, value});
        database.db().commit();
    }

    /// The stored row's value; a null text when the key has no row.
    QString stored(const QString& key)
    {
        const auto rows =
            database.db().sqlSelect(QStringLiteral("SELECT value FROM preferences_table WHERE name=?;"), {key});
        if (!rows || rows->recordCount() == 0) {
            return QString();
        }
        const QString value = rows->field(QStringLiteral("value")).stringValue();
        return value.isNull() ? QStringLiteral("") : value;
    }

    int rowCount(const QString& key)
    {
        const auto rows =
            database.db().sqlSelect(QStringLiteral("SELECT count(*) AS n FROM preferences_table WHERE name=?;"), {key});
        return rows ? rows->field(QStringLiteral("n")).integerValue() : -1;
    }

    TempProgramFolder folder;
    TestDatabase database;
    RecordingNotifier notifier;
    std::unique_ptr<Preferences> prefs;
};

/// A translation in force for the duration of a test: answers the named texts it holds (by name)
/// and leaves every other text to its English default.
class FakeTranslation final : public QTranslator
{
public:
    explicit FakeTranslation(QHash<QString, QString> texts)
        : m_texts(std::move(texts))
    {
        QCoreApplication::installTranslator(this);
    }

    ~FakeTranslation() override
    {
        QCoreApplication::removeTranslator(this);
    }

    /// The text's name travels as the message's source text or as its disambiguation.
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        if (qstrcmp(context, "Translations") != 0) {
            return QString();
        }
        for (const char* name : {disambiguation, source}) {
            const auto it = name ? m_texts.constFind(QString::fromUtf8(name)) : m_texts.constEnd();
            if (it != m_texts.constEnd()) {
                return it.value();
            }
        }
        return QString();
    }

    bool isEmpty() const override
    {
        return false;
    }

private:
    QHash<QString, QString> m_texts;
};
