#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <random>

#include "StepLog.h"
#include "app/MessageBoxNotifier.h"
#include "core/ColorDialogs.h"
#include "core/FileDialogs.h"
#include "core/Notifier.h"
#include "core/UrlOpener.h"
#include "reports/MailCourier.h"

/// Texts a user may type or a dialog may answer: plain words, quotes, markup, SQL-looking text,
/// letters beyond ASCII and long strings.
QString randomText(std::mt19937_64& rng);

/// True while the walk runs a tick of the race clock. A modal box opened there would run the
/// walk's next steps, more ticks and passings, inside the tick.
extern bool g_inRaceTick;

/// Answers message boxes and questions: a share opens the program's real message box, which the
/// walk answers with a key as a user does (so a box opened inside a timer's action nests as it
/// does for a user), the rest are answered here at random. The self-closing notices are the
/// program's own windows, and half of the prompts are the program's prompt window, which the walk
/// then fills in or cancels; the other half are answered here.
class RandomNotifier final : public Notifier
{
public:
    explicit RandomNotifier(quint64 seed)
        : m_rng(seed)
    {}

    void notice(const QString& text) override
    {
        checkOutsideTick(text);
        if (std::bernoulli_distribution(0.4)(m_rng)) {
            StepLog::note(QStringLiteral("    message box: ") + text.left(160).simplified());
            m_windows.notice(text);
            StepLog::note(QStringLiteral("    message box closed"));
            return;
        }
        StepLog::note(QStringLiteral("    notice: ") + text.left(160).simplified());
    }

    bool question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon) override
    {
        checkOutsideTick(text);
        if (std::bernoulli_distribution(0.4)(m_rng)) {
            StepLog::note(QStringLiteral("    question box: ") + text.left(140).simplified());
            const bool yes = m_windows.question(text, defaultButton, icon);
            StepLog::note(QStringLiteral("    question box answered %1").arg(QLatin1String(yes ? "Yes" : "No")));
            return yes;
        }
        const bool yes = std::bernoulli_distribution(0.5)(m_rng);
        StepLog::note(QStringLiteral("    question answered %1: ").arg(QLatin1String(yes ? "Yes" : "No")) +
                      text.left(140).simplified());
        return yes;
    }

    std::shared_ptr<TimedNotice> timedNotice(const QString& text, int seconds) override;

    /// Moves the self-closing notices on by `ms` of their ticks: they close on the walk's steps,
    /// not on the wall clock.
    void tickNotices(int ms);

    std::pair<bool, QString> promptInput(const QString& title, const QString& message, bool requireInput) override
    {
        if (std::bernoulli_distribution(0.5)(m_rng)) {
            StepLog::note(QStringLiteral("    prompt window: ") + title.left(60) + QStringLiteral(" / ") +
                          message.left(80));
            return m_windows.promptInput(title, message, requireInput);
        }
        const bool confirmed = std::bernoulli_distribution(0.7)(m_rng);
        const QString text = confirmed ? randomText(m_rng) : QString();
        StepLog::note(QStringLiteral("    prompt answered %1 \"%2\": ")
                          .arg(QLatin1String(confirmed ? "OK" : "Cancel"), text.left(40)) +
                      title.left(60));
        return {confirmed, text};
    }

private:
    static void checkOutsideTick(const QString& text)
    {
        if (g_inRaceTick) {
            StepLog::fail(QStringLiteral("a modal message box was opened inside a race-clock tick: ") +
                          text.left(200).simplified());
        }
    }

    std::mt19937_64 m_rng;
    MessageBoxNotifier m_windows;
    /// The close timers of the notices still open, stopped: the walk fires them.
    QList<QPointer<QTimer>> m_noticeTimers;
};

/// Answers file and folder dialogs at random: cancelled, a file of the program folder (a picture,
/// a resource file, a sound), a file of junk, a path that does not exist, a new file to save.
class RandomFileDialogs final : public FileDialogs
{
public:
    RandomFileDialogs(quint64 seed, const QString& programFolder, const QString& scratchFolder);

    QString openFile(const QString& title, const QString& folder) override;
    QString openPicture(const QString& title, const QString& folder) override;
    QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) override;
    QString chooseFolder(const QString& title) override;

private:
    QString pickExisting(const QString& title, bool picture);

    std::mt19937_64 m_rng;
    QStringList m_files;
    QStringList m_pictures;
    QString m_scratch;
    int m_made = 0;
};

/// Answers colour dialogs with a random colour, or cancels.
class RandomColorDialogs final : public ColorDialogs
{
public:
    explicit RandomColorDialogs(quint64 seed)
        : m_rng(seed)
    {}

    std::optional<QColor> pickColor(const QString& prompt, const QColor&) override
    {
        if (std::bernoulli_distribution(0.25)(m_rng)) {
            StepLog::note(QStringLiteral("    colour dialog cancelled: ") + prompt.left(60));
            return std::nullopt;
        }
        const QColor colour = QColor::fromRgb(int(m_rng() % 256), int(m_rng() % 256), int(m_rng() % 256));
        StepLog::note(QStringLiteral("    colour dialog answered %1: ").arg(colour.name()) + prompt.left(60));
        return colour;
    }

private:
    std::mt19937_64 m_rng;
};

/// Opens nothing: documents and web addresses are only written down.
class LoggingUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override
    {
        StepLog::note(QStringLiteral("    open URL: ") + url.toString().left(160));
        return true;
    }
};

/// Answers the program's e-mail on the walk's steps instead of a server's time, so a seed that
/// sends mail replays step for step: each message is answered a few steps after it was handed
/// over, delivered or refused with an SMTP client's words.
class StepMailCourier final : public MailCourier
{
public:
    explicit StepMailCourier(quint64 seed)
        : m_rng(seed)
    {}

    void carry(const QVector<MailMessage>& batch,
               const SmtpSettings& settings,
               std::function<void(const MailDelivery&)> delivered) override;

    /// One step of the walk has passed: answers the messages that are due, after telling
    /// `note` of each (an answer may open a message box, whose loop runs the next steps).
    /// False when none was due.
    bool step(const std::function<void(const QString&)>& note);

    int answered() const
    {
        return m_answered;
    }

private:
    struct Waiting
    {
        MailMessage message;
        int steps;
        std::function<void(const MailDelivery&)> delivered;
    };

    std::mt19937_64 m_rng;
    QList<Waiting> m_waiting;
    int m_answered = 0;
};
