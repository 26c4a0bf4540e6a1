#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <deque>

#include <gtest/gtest.h>

#include "ScriptedFileDialogs.h"
#include "TestSupport.h"
#include "ToneWav.h"
#include "core/Database.h"
#include "themes/ThemeColumns.h"
#include "themes/theme.h"

/// A picture of the given size in one colour.
inline QImage makePicture(int width, int height, QColor colour = Qt::red)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

/// A temporary program folder with a database file, a recording notifier and theme_table.
class ThemeFixture : public ::testing::Test
{
protected:
    ThemeFixture()
        : db(folder.filePath(QStringLiteral("BrenmoorDB")))
    {
        // As the program runs it, but without waiting for the disk on every commit.
        db.db().sqlExecute(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous = OFF;"));
    }

    /// theme_table as the schema step creates it (56 columns), and with addLater the twelve
    /// columns a later step adds, in that step's order.
    void createThemeTable(bool addLater = true)
    {
        QStringList parts;
        for (const ThemeColumn& column : themeColumns()) {
            if (!column.addedLater) {
                parts.append(QLatin1String(column.name) + QLatin1Char(' ') + sqlType(column));
            }
        }
        parts.append(QStringLiteral("unique(name)"));
        exec(QStringLiteral("CREATE TABLE theme_table (%1);").arg(parts.join(QStringLiteral(", "))));
        if (addLater) {
            addLaterColumns();
        }
    }

    void addLaterColumns()
    {
        for (const ThemeColumn& column : themeColumns()) {
            if (column.addedLater) {
                exec(QStringLiteral("ALTER TABLE theme_table ADD %1 %2;")
                         .arg(QLatin1String(column.name), sqlType(column)));
            }
        }
        exec(QStringLiteral("UPDATE theme_table SET version = 1;"));
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        db.db().sqlExecute(sql, params);
        ASSERT_FALSE(db.db().error()) << sql.toStdString() << ": " << db.db().errorMessage().toStdString();
        db.db().commit();
    }

    /// The stored names, in row order.
    QStringList names()
    {
        QStringList result;
        const auto rows = db.db().sqlSelect(QStringLiteral("SELECT name FROM theme_table ORDER BY theme_id"));
        for (; rows && !rows->eof(); rows->moveNext()) {
            result.append(rows->field(QStringLiteral("name")).stringValue());
        }
        return result;
    }

    /// One column of the row of that name; a null field when there is no such row.
    DatabaseField column(const QString& name, const QString& columnName)
    {
        const auto rows = db.db().sqlSelect(QStringLiteral("SELECT * FROM theme_table WHERE name = ?"), {name});
        if (!rows || rows->eof()) {
            return DatabaseField();
        }
        return rows->field(columnName);
    }

    /// Where one call puts the failure text it hands back; failureTexts() lists the texts in
    /// call order, as the window that shows them would.
    QString* failure()
    {
        m_failures.emplace_back();
        return &m_failures.back();
    }

    QStringList failureTexts() const
    {
        QStringList texts;
        for (const QString& text : m_failures) {
            if (!text.isEmpty()) {
                texts.append(text);
            }
        }
        return texts;
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    TestDatabase db;

private:
    std::deque<QString> m_failures;

    static QString sqlType(const ThemeColumn& column)
    {
        switch (column.kind) {
        case ThemeColumnKind::Id:
            return QStringLiteral("INTEGER PRIMARY KEY");
        case ThemeColumnKind::Name:
        case ThemeColumnKind::Colour:
            return QStringLiteral("VARCHAR");
        case ThemeColumnKind::Flag:
            return QStringLiteral("BOOLEAN");
        case ThemeColumnKind::Integer:
            return QStringLiteral("INTEGER");
        case ThemeColumnKind::Picture:
        case ThemeColumnKind::Sound:
            return QStringLiteral("BLOB");
        }
        return QString();
    }
};

/// Records the events of a theme in the order raised.
struct ThemeEvents
{
    explicit ThemeEvents(theme& t)
    {
        QObject::connect(&t, &theme::themeChanged, [this] { log.append(QStringLiteral("changed")); });
        QObject::connect(
            &t, &theme::themeCreated, [this](const QString& n) { log.append(QStringLiteral("created ") + n); });
        QObject::connect(
            &t, &theme::themeDeleted, [this](const QString& n) { log.append(QStringLiteral("deleted ") + n); });
    }

    QStringList log;
};
