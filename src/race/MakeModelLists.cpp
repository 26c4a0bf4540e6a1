/*
 * Reads and edits the make and model lookup tables for two callers: the form's add methods, which
 * test for a duplicate and ask the user before writing, and the editor's insert and delete
 * methods, which write at once. Every write runs inside a DatabaseTransaction and counts as done
 * only when the database shows no error and the commit succeeds; otherwise showFailure shows the
 * given text with the database's own message. Models hang off a make by its make_id, so most
 * methods first resolve the make name through makeId.
 */
#include "race/MakeModelLists.h"

#include "core/Database.h"
#include "core/Notifier.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"

namespace {

// When the database has a message, it follows the caller's text after a blank line; an empty one
// leaves the caller's text alone.
void showFailure(Database& db, const QString& what)
{
    const QString detail = db.errorMessage();
    GM_MsgBox(detail.isEmpty() ? what : what + QStringLiteral("\n\n") + detail);
}

} // namespace

MakeModelLists::MakeModelLists(Database& db)
    : m_db(db)
{}

bool MakeModelLists::isReserved(const QString& name)
{
    // Both the empty text and "none" in any letter case, such as "None" or "NONE", count as
    // reserved.
    return name.isEmpty() || name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
}

QStringList MakeModelLists::makes()
{
    QStringList list;
    if (const auto rows = m_db.sqlSelect(QStringLiteral("SELECT DISTINCT make FROM lu_make ORDER BY make"))) {
        for (; !rows->eof(); rows->moveNext()) {
            list.append(rows->field(QStringLiteral("make")).stringValue());
        }
    }
    return list;
}

std::optional<int> MakeModelLists::makeId(const QString& make)
{
    // The match is exact, letter case included; when several rows share the name, the first row
    // returned gives the id.
    const auto rows = m_db.sqlSelect(QStringLiteral("SELECT make_id FROM lu_make WHERE make = ?"), {make});
    if (!rows || rows->eof()) {
        return std::nullopt;
    }
    return rows->field(QStringLiteral("make_id")).integerValue();
}

QStringList MakeModelLists::models(const QString& make)
{
    QStringList list;
    const auto id = makeId(make);
    // An unknown make gives an empty list without querying lu_model.
    if (!id) {
        return list;
    }
    if (const auto rows = m_db.sqlSelect(QStringLiteral("SELECT * FROM lu_model WHERE fk_make_id = ?"), {*id})) {
        for (; !rows->eof(); rows->moveNext()) {
            list.append(rows->field(QStringLiteral("model")).stringValue());
        }
    }
    return list;
}

bool MakeModelLists::askToInsert(const QString& name)
{
    return GM_Question(Translations::insertIntoDatabaseQuestion(name), QuestionDefault::No, QuestionIcon::Question);
}

MakeModelLists::AddResult MakeModelLists::addMake(const QString& make)
{
    // Ignored comes before the duplicate test, so an empty box shows nothing.
    if (make.isEmpty()) {
        return AddResult::Ignored;
    }
    // The duplicate test goes through makeId, so "Ford" and "ford" count as two different makes
    // here.
    if (makeId(make)) {
        GM_MsgBox(QStringLiteral("Error, duplicate name"));
        return AddResult::Duplicate;
    }
    // Asked before anything is written, so a No leaves no open transaction behind.
    if (!askToInsert(make)) {
        return AddResult::Declined;
    }
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("INSERT INTO lu_make(make) VALUES (?);"), {make});
    if (m_db.error() || !transaction.commit()) {
        showFailure(m_db, QStringLiteral("Error inserting record, duplicate entry"));
        return AddResult::Failed;
    }
    return AddResult::Added;
}

MakeModelLists::AddResult MakeModelLists::addModel(const QString& make, const QString& model)
{
    // The make is checked before the model text, so an empty model under an unknown make still
    // reports InvalidMake.
    const auto id = makeId(make);
    if (!id) {
        GM_MsgBox(QStringLiteral("Invalid Make"));
        return AddResult::InvalidMake;
    }
    if (model.isEmpty()) {
        return AddResult::Ignored;
    }
    // The duplicate test covers only this make: the same model name under another make is
    // accepted.
    const auto same =
        m_db.sqlSelect(QStringLiteral("SELECT * FROM lu_model WHERE fk_make_id = ? AND model = ?"), {*id, model});
    if (same && !same->eof()) {
        GM_MsgBox(QStringLiteral("Error, duplicate model"));
        return AddResult::Duplicate;
    }
    if (!askToInsert(model)) {
        return AddResult::Declined;
    }
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("INSERT INTO lu_model(model, fk_make_id) VALUES (?,?);"), {model, *id});
    if (m_db.error() || !transaction.commit()) {
        showFailure(m_db, QStringLiteral("Error inserting record"));
        return AddResult::Failed;
    }
    return AddResult::Added;
}

bool MakeModelLists::insertMake(const QString& make)
{
    // There is no duplicate lookup here: whatever makes the insert fail, a repeated name or
    // anything else, the same duplicate-entry text is shown.
    if (make.isEmpty()) {
        return false;
    }
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("INSERT INTO lu_make(make) VALUES (?);"), {make});
    if (m_db.error() || !transaction.commit()) {
        showFailure(m_db, QStringLiteral("Error inserting record, duplicate entry"));
        return false;
    }
    return true;
}

bool MakeModelLists::deleteMake(const QString& make)
{
    if (isReserved(make)) {
        return false;
    }
    // The id is read before the delete, because the make's row is gone afterwards and its models
    // could no longer be found.
    const auto id = makeId(make);
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("DELETE FROM lu_make WHERE make == ?"), {make});
    if (m_db.error()) {
        showFailure(m_db, QStringLiteral("Error deleting make"));
        return false;
    }
    // A make with no row gives no id; the models step is skipped and the commit still runs.
    if (id) {
        m_db.sqlExecute(QStringLiteral("DELETE FROM lu_model WHERE fk_make_id = ?;"), {*id});
        if (m_db.error()) {
            showFailure(m_db, QStringLiteral("Error deleting make models"));
            return false;
        }
    }
    // Each earlier failure returns without committing; only here do both deletes reach a commit
    // together.
    if (!transaction.commit()) {
        showFailure(m_db, QStringLiteral("Error deleting make"));
        return false;
    }
    return true;
}

bool MakeModelLists::insertModel(const QString& make, const QString& model)
{
    const auto id = makeId(make);
    if (!id || model.isEmpty()) {
        return false;
    }
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("INSERT INTO lu_model(model, fk_make_id) VALUES (?,?);"), {model, *id});
    if (m_db.error() || !transaction.commit()) {
        showFailure(m_db, QStringLiteral("Error inserting record"));
        return false;
    }
    return true;
}

bool MakeModelLists::deleteModel(const QString& make, const QString& model)
{
    if (isReserved(model)) {
        return false;
    }
    const auto id = makeId(make);
    if (!id) {
        return false;
    }
    DatabaseTransaction transaction(m_db);
    // This removes every row with this name under the make, however many there are.
    m_db.sqlExecute(QStringLiteral("DELETE FROM lu_model WHERE fk_make_id = ? AND model = ?;"), {*id, model});
    if (m_db.error() || !transaction.commit()) {
        showFailure(m_db, QStringLiteral("Error deleting model"));
        return false;
    }
    return true;
}
