#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;

/// The make and model lookup lists (lu_make, lu_model) that the racer form proposes and the
/// make and model editor maintains.
///
/// Names are bound parameters, so a quote is a character like any other. The tables compare
/// names exactly, letter case included; "none" in any letter case stands for "no make" and is
/// never deleted. Messages go to the notifier; the database's message follows a failure.
class MakeModelLists
{
public:
    /// What a Return typed into the form's make or model box did.
    enum class AddResult
    {
        Ignored,     ///< an empty text: nothing asked, nothing written
        Duplicate,   ///< "Error, duplicate name" or "Error, duplicate model" shown
        InvalidMake, ///< a model typed under a make that is not stored: "Invalid Make" shown
        Declined,    ///< the user answered No: nothing written
        Failed,      ///< the insert failed, its message shown; nothing written
        Added,       ///< stored and committed
    };

    explicit MakeModelLists(Database& db);

    /// Every stored make, ascending by the database's text order (capitals first).
    QStringList makes();
    /// The models of a make in stored order; none for a make that is not stored.
    QStringList models(const QString& make);
    /// The id of a stored make.
    std::optional<int> makeId(const QString& make);

    /// The form's make box: after the duplicate test asks t_doyouwanttoinsertintodb, and only
    /// on Yes inserts the make.
    AddResult addMake(const QString& make);
    /// The form's model box: the make must be stored ("Invalid Make" otherwise, checked before
    /// anything else), then as addMake.
    AddResult addModel(const QString& make, const QString& model);

    // The make and model editor: no question, a message on failure, the lists refilled after.

    /// Inserts a make; false with "Error inserting record, duplicate entry" shown.
    bool insertMake(const QString& make);
    /// Deletes a make and all its models in one transaction; "none" and the empty text are kept.
    bool deleteMake(const QString& make);
    /// Inserts a model of a stored make; false with "Error inserting record" shown.
    bool insertModel(const QString& make, const QString& model);
    /// Deletes every model of that name of the make; "none" and the empty text are kept.
    bool deleteModel(const QString& make, const QString& model);

    static bool isReserved(const QString& name);

private:
    bool askToInsert(const QString& name);

    Database& m_db;
};
