/*
 * RAII helpers that point program-wide globals (base folder, notifier, clock, database) at test
 * objects for their lifetime. The base folder and database are restored to their saved values
 * afterwards, while the notifier and clock are set back to null. TempProgramFolder chains the
 * temporary folder with a ScopedBaseFolder on it. RecordingNotifier answers the program's dialogs
 * from queues or callbacks the test fills, and logs each call.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Globals.h"

ScopedBaseFolder::ScopedBaseFolder(const QString& folder)
    : m_previous(GM_BaseFolder())
{
    GM_SetBaseFolder(folder);
}

ScopedBaseFolder::~ScopedBaseFolder()
{
    GM_SetBaseFolder(m_previous);
}

// m_dir is declared before m_base, so the folder exists before the base folder points at it. In
// reverse order, the base folder is restored before the folder is removed.
TempProgramFolder::TempProgramFolder()
    : m_base(m_dir.path())
{}

QString TempProgramFolder::path() const
{
    return m_dir.path();
}

QString TempProgramFolder::filePath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString TempProgramFolder::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = filePath(relative);
    // Missing parent folders are created. The path is returned even when the file could not be
    // opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

RecordingNotifier::RecordingNotifier()
{
    GM_SetNotifier(this);
}

RecordingNotifier::~RecordingNotifier()
{
    GM_SetNotifier(nullptr);
}

void RecordingNotifier::notice(const QString& text)
{
    notices.append(text);
}

bool RecordingNotifier::question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon)
{
    // The question and its look are recorded even when onQuestion answers it.
    questions.append(text);
    questionLooks.append({defaultButton, icon});
    if (onQuestion) {
        return onQuestion(text);
    }
    // With no queued answer the question gets No (false).
    if (answers.empty()) {
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::shared_ptr<TimedNotice> RecordingNotifier::timedNotice(const QString& text, int seconds)
{
    // A notice handled by onTimedNotice is not added to timedNotices.
    if (onTimedNotice) {
        return onTimedNotice(text, seconds);
    }
    auto recorded = std::make_shared<RecordedTimedNotice>();
    recorded->message = text;
    recorded->timeLimit = seconds;
    timedNotices.push_back(recorded);
    return recorded;
}

std::pair<bool, QString> RecordingNotifier::promptInput(const QString& title, const QString& message, bool requireInput)
{
    prompts.push_back({title, message, requireInput});
    // With no queued answer the prompt returns unconfirmed, with empty text.
    if (promptAnswers.empty()) {
        return {false, QString()};
    }
    auto answer = promptAnswers.front();
    promptAnswers.pop_front();
    return answer;
}

FakeClock::FakeClock()
{
    GM_SetClock(this);
}

FakeClock::~FakeClock()
{
    GM_SetClock(nullptr);
}

TestDatabase::TestDatabase(const QString& file)
    : m_db(std::make_unique<Database>())
    , m_previous(G_Database)
{
    m_db->setDatabaseFile(file);
    m_db->createDatabaseFile();
    // The previous database was saved in the initialiser list. The destructor's body restores it
    // before m_db, and so the Database, is destroyed.
    G_Database = m_db.get();
}

TestDatabase::~TestDatabase()
{
    G_Database = m_previous;
}
