#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Notifier.h"

/// The base folder pointed at `folder` for the object's lifetime, and back where it was after.
class ScopedBaseFolder
{
public:
    explicit ScopedBaseFolder(const QString& folder);
    ~ScopedBaseFolder();
    ScopedBaseFolder(const ScopedBaseFolder&) = delete;
    ScopedBaseFolder& operator=(const ScopedBaseFolder&) = delete;

private:
    QString m_previous;
};

/// A temporary program folder: the base folder points at it for the test's lifetime.
class TempProgramFolder
{
public:
    TempProgramFolder();
    QString path() const;
    QString filePath(const QString& relative) const;
    /// Writes a file (creating its folders) and returns its path.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    ScopedBaseFolder m_base;
};

/// A self-closing notice as a test sees it: what the caller set and did with it.
class RecordedTimedNotice final : public TimedNotice
{
public:
    void setMessage(const QString& text) override
    {
        message = text;
    }

    void setTimeLimit(int seconds) override
    {
        timeLimit = seconds;
    }

    void show() override
    {
        ++shows;
    }

    void timeOut() override
    {
        timedOut = true;
    }

    void close() override
    {
        closed = true;
    }

    QString message;
    int timeLimit = 1;
    int shows = 0;
    bool timedOut = false;
    bool closed = false;
};

/// A one-line prompt as a test sees it.
struct RecordedPrompt
{
    QString title;
    QString message;
    bool requireInput = true;
};

/// How a question was shown: its default button and its icon.
struct RecordedQuestionLook
{
    QuestionDefault defaultButton = QuestionDefault::No;
    QuestionIcon icon = QuestionIcon::Question;

    bool operator==(const RecordedQuestionLook&) const = default;
};

/// Records every notice, question, self-closing notice and prompt; questions take queued
/// answers (default No) or, where set, onQuestion's; prompts queued (confirmed, text) answers
/// (default (false, "")).
class RecordingNotifier final : public Notifier
{
public:
    RecordingNotifier();
    ~RecordingNotifier() override;
    void notice(const QString& text) override;
    bool question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon) override;
    std::shared_ptr<TimedNotice> timedNotice(const QString& text, int seconds) override;
    std::pair<bool, QString> promptInput(const QString& title, const QString& message, bool requireInput) override;

    QStringList notices;
    QStringList questions;
    /// The look of each question asked, in order (its last entry is the last question's).
    QList<RecordedQuestionLook> questionLooks;
    std::deque<bool> answers;
    /// Answers each question in place of the queue, for a test that acts before it answers.
    std::function<bool(const QString&)> onQuestion;
    std::vector<std::shared_ptr<RecordedTimedNotice>> timedNotices;
    /// Opens each self-closing notice in place of recording it, for a test that shows the
    /// program's own notice window.
    std::function<std::shared_ptr<TimedNotice>(const QString&, int)> onTimedNotice;
    std::vector<RecordedPrompt> prompts;
    std::deque<std::pair<bool, QString>> promptAnswers;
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
