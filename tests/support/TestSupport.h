#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Notifier.h"

/// A temporary program folder: the base folder points at it for the test's lifetime.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const;
    QString filePath(const QString& relative) const;
    /// Writes a file (creating its folders) and returns its path.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

/// Records every notice and question; questions take queued answers (default No).
class RecordingNotifier final : public Notifier
{
public:
    RecordingNotifier();
    ~RecordingNotifier() override;
    void notice(const QString& text) override;
    bool question(const QString& text) override;

    QStringList notices;
    QStringList questions;
    std::deque<bool> answers;
};

/// A microsecond clock that moves only when the test says so.
class FakeClock final : public Clock
{
public:
    FakeClock();
    ~FakeClock() override;

    double microseconds() const override
    {
        return now;
    }

    void advanceSeconds(double seconds)
    {
        now += seconds * 1e6;
    }

    double now = 1e6;
};

/// A fresh database file in the folder, connected and installed as G_Database.
class TestDatabase
{
public:
    explicit TestDatabase(const QString& file);
    ~TestDatabase();

    Database& db()
    {
        return *m_db;
    }

private:
    std::unique_ptr<Database> m_db;
    Database* m_previous;
};
