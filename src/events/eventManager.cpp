/*
 * Keeps one event's settings (name, the m and q race values, eventID) and works on them through a
 * Database pointer set by initialize; methods give false, empty or 0 while none is set. Events are
 * found by name through findEvent. Items in event_items form a tree by parent_id within the
 * current eventID: classes under the event id, rounds and mains under a class, heats under a
 * round, racer entries under any of these. So loadEvent or createEvent must set eventID first.
 * Writes run in a DatabaseTransaction, and signals follow only a successful commit.
 */
#include "events/eventManager.h"

#include <QSet>
#include <QVariant>
#include <algorithm>

#include "core/Database.h"
#include "core/Notifier.h"
#include "texts/JoinedTexts.h"

namespace {

// Six placeholders: name, parent_id, event_id, type, value, status. writeItem binds them in this
// order, with status always 0.
const QString kInsertItem = QStringLiteral(
    "INSERT INTO event_items (name, parent_id, event_id, type, value, status) VALUES (?, ?, ?, ?, ?, ?);");

/// The number a text starts with (after leading blanks, with an optional sign); 0 when none.
qint64 leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) {
        ++end;
    }
    while (end < t.size() && t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9')) {
        ++end;
    }
    bool ok = false;
    // " 12abc" gives 12 and "-3" gives -3. "abc", a lone sign, or a digit run too long for qint64
    // fails to convert and gives 0.
    const qint64 value = t.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

/// Sorted without regard to letter case; names equal but for case keep a fixed order.
void sortNames(QStringList& names)
{
    // For names equal but for case, the case-sensitive order decides: {"b", "a", "B"} gives {"a",
    // "B", "b"}.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QString mainName(qint64 number)
{
    // 1 gives "A Main", 8 gives "H Main", 9 gives "Main 9"; 0 or less also takes the "Main n"
    // form.
    if (number >= 1 && number <= 8) {
        return QChar(char16_t(u'A' + number - 1)) + QStringLiteral(" Main");
    }
    return QStringLiteral("Main ") + QString::number(number);
}

} // namespace

eventManager::eventManager(QObject* parent)
    : QObject(parent)
{}

void eventManager::initialize(Database* db)
{
    // Only the pointer is kept; nothing is read here.
    m_db = db;
}

// There are three outcomes: nothing when there is no database or the query fails; {0, empty} when
// no name matches; otherwise the id and the stored name. An exact match wins at once; otherwise
// the first match letter case aside wins, in event_id order. With "Cup" (id 2) and "cup" (id 5),
// "cup" gives 5 and "CUP" gives 2. An id of 0 means not found.
std::optional<std::pair<qint64, QString>> eventManager::findEvent(const QString& eventName)
{
    if (!m_db) {
        return std::nullopt;
    }
    // Compared here rather than in SQL, whose NOCASE folds only ASCII letters.
    auto rs = m_db->sqlSelect(QStringLiteral("SELECT event_id, name FROM event_table ORDER BY event_id;"));
    if (!rs) {
        return std::nullopt;
    }
    std::pair<qint64, QString> found{0, QString()};
    for (; !rs->eof(); rs->moveNext()) {
        const QString stored = rs->field(QStringLiteral("name")).stringValue();
        if (stored == eventName) {
            return std::make_pair(rs->field(QStringLiteral("event_id")).int64Value(), stored);
        }
        if (found.first == 0 && stored.compare(eventName, Qt::CaseInsensitive) == 0) {
            found = {rs->field(QStringLiteral("event_id")).int64Value(), stored};
        }
    }
    return found;
}

QString eventManager::storedName(const QString& eventName)
{
    const auto found = findEvent(eventName);
    // The result is empty both when the event is absent and when the lookup fails.
    return found ? found->second : QString();
}

bool eventManager::createEvent(const QString& eventName)
{
    if (!m_db || eventName.trimmed().isEmpty()) {
        return false;
    }
    // A table that cannot be read is left to the insert, which then fails.
    if (const auto found = findEvent(eventName); found && found->first != 0) {
        GM_MsgBox(QStringLiteral("Error, duplicate name"));
        return false;
    }
    DatabaseTransaction transaction(*m_db);
    DatabaseRecord record;
    // The new row takes this object's current m and q settings, not defaults.
    record.column(QStringLiteral("name"), eventName);
    record.booleanColumn(QStringLiteral("open"), true);
    record.integerColumn(QStringLiteral("mBumpUps"), mBumpUps);
    record.integerColumn(QStringLiteral("mNumOfDrivers"), mNumOfDrivers);
    record.column(QStringLiteral("mRaceProfile"), mRaceProfile);
    record.integerColumn(QStringLiteral("qNumOfDrivers"), qNumOfDrivers);
    record.column(QStringLiteral("qRaceProfile"), qRaceProfile);
    record.integerColumn(QStringLiteral("qRounds"), qRounds);
    record.integerColumn(QStringLiteral("qSortingMethod"), qSortingMethod);
    m_db->insertRecord(QStringLiteral("event_table"), record);
    if (m_db->error()) {
        return false;
    }
    // Read before commit, while the insert is still the last statement.
    const qint64 newId = m_db->lastRowId();
    if (!transaction.commit()) {
        return false;
    }
    // The signal goes out before eventID takes the new id; the name member is not changed.
    emit eventCreated(eventName);
    eventID = int(newId);
    return true;
}

bool eventManager::deleteEvent(const QString& eventName)
{
    if (!m_db || eventName.trimmed().isEmpty()) {
        return false;
    }
    const auto found = findEvent(eventName);
    if (!found) {
        return false;
    }
    if (found->first == 0) {
        // Nothing by that name: nothing to delete, and nothing went wrong.
        return true;
    }
    const auto [id, stored] = *found;
    DatabaseTransaction transaction(*m_db);
    // Items, registrations and the event row are deleted in one transaction, with the id bound
    // once per statement.
    m_db->sqlExecute(QStringLiteral("DELETE FROM event_items WHERE event_id = ?;"
                                    "DELETE FROM event_racer_table WHERE event_id = ?;"
                                    "DELETE FROM event_table WHERE event_id = ?;"),
                     {id, id, id});
    if (m_db->error() || !transaction.commit()) {
        return false;
    }
    // Emits the name as stored, which may differ in case from the one asked for.
    emit eventDeleted(stored);
    return true;
}

QStringList eventManager::listOpenEvents()
{
    QStringList names;
    if (!m_db) {
        return names;
    }
    // Lists every event name, whatever its open column; a failed query leaves the list empty.
    if (auto rs = m_db->sqlSelect(QStringLiteral("SELECT name FROM event_table;"))) {
        for (; !rs->eof(); rs->moveNext()) {
            names.append(rs->field(QStringLiteral("name")).stringValue());
        }
    }
    sortNames(names);
    return names;
}

QStringList eventManager::listProfiles()
{
    QStringList names;
    if (m_db) {
        if (auto rs = m_db->sqlSelect(QStringLiteral("SELECT name FROM raceprofile_table;"))) {
            for (; !rs->eof(); rs->moveNext()) {
                names.append(rs->field(QStringLiteral("name")).stringValue());
            }
        }
    }
    sortNames(names);
    // "none" is always first, even without a database.
    names.prepend(QStringLiteral("none"));
    return names;
}

bool eventManager::loadEvent(const QString& eventName)
{
    if (!m_db) {
        return false;
    }
    const auto found = findEvent(eventName);
    if (!found || found->first == 0) {
        return false;
    }
    const qint64 id = found->first;
    // The row is read by the id found, so the name loaded is the stored spelling.
    auto rs = m_db->sqlSelect(QStringLiteral("SELECT * FROM event_table WHERE event_id = ?;"), {id});
    if (!rs || rs->eof()) {
        return false;
    }
    name = rs->field(QStringLiteral("name")).stringValue();
    mBumpUps = rs->field(QStringLiteral("mBumpUps")).integerValue();
    mNumOfDrivers = rs->field(QStringLiteral("mNumOfDrivers")).integerValue();
    mRaceProfile = rs->field(QStringLiteral("mRaceProfile")).stringValue();
    qNumOfDrivers = rs->field(QStringLiteral("qNumOfDrivers")).integerValue();
    qRaceProfile = rs->field(QStringLiteral("qRaceProfile")).stringValue();
    qRounds = rs->field(QStringLiteral("qRounds")).integerValue();
    qSortingMethod = rs->field(QStringLiteral("qSortingMethod")).integerValue();
    eventID = rs->field(QStringLiteral("event_id")).integerValue();
    // Emits only after all fields are set, eventID included.
    emit eventLoaded(name);
    return true;
}

bool eventManager::saveEvent()
{
    if (!m_db) {
        return false;
    }
    const auto found = findEvent(name);
    if (!found) {
        return false;
    }
    // No event by this name yet: the settings go into a new row through createEvent, which also
    // sets eventID.
    if (found->first == 0) {
        return createEvent(name);
    }
    const qint64 id = found->first;
    DatabaseTransaction transaction(*m_db);
    // Only the race settings change; name and open stay as stored.
    m_db->sqlExecute(QStringLiteral("UPDATE event_table SET mBumpUps = ?, mNumOfDrivers = ?, mRaceProfile = ?, "
                                    "qNumOfDrivers = ?, qRaceProfile = ?, qRounds = ?, qSortingMethod = ? "
                                    "WHERE event_id = ?;"),
                     {mBumpUps, mNumOfDrivers, mRaceProfile, qNumOfDrivers, qRaceProfile, qRounds, qSortingMethod, id});
    return !m_db->error() && transaction.commit();
}

void eventManager::reportItemError()
{
    // Callers reach this only after m_db has been checked.
    GM_MsgBox(QStringLiteral("Database Error (event_items):") + m_db->errorMessage());
}

bool eventManager::nameFree(qint64 parentId, const QString& itemName)
{
    if (itemName.trimmed().isEmpty()) {
        GM_MsgBox(QStringLiteral("Please enter a name"));
        return false;
    }
    // Uses exact SQL equality within the current event and parent. A failed query reports the
    // database error and refuses the name.
    auto same =
        m_db->sqlSelect(QStringLiteral("SELECT id FROM event_items WHERE name = ? AND event_id = ? AND parent_id = ?;"),
                        {itemName, eventID, parentId});
    if (!same) {
        reportItemError();
        return false;
    }
    if (!same->eof()) {
        GM_MsgBox(QStringLiteral("Please enter a unique name"));
        return false;
    }
    return true;
}

qint64 eventManager::insertItem(qint64 parentId, const QString& itemName, int type, qint64 value)
{
    // 0 means nothing was added; nameFree has already shown its own message.
    if (!m_db || !nameFree(parentId, itemName)) {
        return 0;
    }
    DatabaseTransaction transaction(*m_db);
    DatabaseStatement insert(*m_db, kInsertItem);
    const qint64 id = writeItem(insert, parentId, itemName, type, value);
    // A failed write or commit shows the database error once and returns 0.
    if (id == 0 || !transaction.commit()) {
        reportItemError();
        return 0;
    }
    return id;
}

qint64
eventManager::writeItem(DatabaseStatement& insert, qint64 parentId, const QString& itemName, int type, qint64 value)
{
    // Uses the statement passed in, so addClass can write many rows with one prepared statement.
    if (!insert.execute({itemName, parentId, eventID, type, value, 0})) {
        return 0;
    }
    return m_db->lastRowId();
}

qint64 eventManager::nextNumber(qint64 parentId, int type)
{
    // Looks at siblings of that type under that parent, across all events: rounds 1, 2 and 3 give
    // 4. idxField(1) is the first column. A failed query gives 0, which callers take as add
    // nothing.
    auto rs = m_db->sqlSelect(QStringLiteral("SELECT MAX(value) FROM event_items WHERE parent_id = ? AND type = ?;"),
                              {parentId, type});
    if (!rs) {
        reportItemError();
        return 0;
    }
    return rs->idxField(1).int64Value() + 1;
}

void eventManager::addClass(const QString& className)
{
    // A class is parented to the event itself, by eventID.
    if (!m_db || !nameFree(eventID, className)) {
        return;
    }
    // The class and all its rounds are one write: one commit (a commit waits for the disk), and
    // nothing of the class is left when any of it fails.
    const int rounds = qRounds;
    DatabaseTransaction transaction(*m_db);
    DatabaseStatement insert(*m_db, kInsertItem);
    const qint64 id = writeItem(insert, eventID, className, kClass, 0);
    if (id == 0) {
        reportItemError();
        return;
    }
    // Rows a damaged or hand-edited file may already hold under the new id keep their names.
    auto taken = m_db->sqlSelect(QStringLiteral("SELECT name FROM event_items WHERE event_id = ? AND parent_id = ?;"),
                                 {eventID, id});
    if (!taken) {
        reportItemError();
        return;
    }
    QSet<QString> takenNames;
    for (; !taken->eof(); taken->moveNext()) {
        takenNames.insert(taken->idxField(1).stringValue());
    }
    EventItemList added;
    // reserve needs a non-negative size; a qRounds of 0 or less adds the class with no rounds.
    added.reserve(std::max(0, rounds));
    for (int round = 1; round <= rounds; ++round) {
        const QString roundName = Translations::roundItemName(round);
        // A taken round name is skipped with a message; the other rounds are still written and
        // committed.
        if (takenNames.contains(roundName)) {
            GM_MsgBox(QStringLiteral("Please enter a unique name"));
            continue;
        }
        const qint64 roundId = writeItem(insert, id, roundName, kRound, round);
        // Returns before commit, so no signal is emitted.
        if (roundId == 0) {
            reportItemError();
            return;
        }
        added.append({roundName, QString::number(roundId)});
    }
    if (!transaction.commit()) {
        reportItemError();
        return;
    }
    // classAdded comes first, then one heatRoundAdded per written round, in round order.
    emit classAdded(className, QString::number(id));
    for (const auto& [roundName, roundId] : std::as_const(added)) {
        emit heatRoundAdded(roundName, roundId);
    }
}

void eventManager::addHeatRound(int classId, int number)
{
    if (!m_db) {
        return;
    }
    // A number of 0 takes the next free one; any other number is used as given, and its name is
    // then checked by nameFree.
    const qint64 value = number != 0 ? number : nextNumber(classId, kRound);
    if (value == 0) {
        return;
    }
    const QString roundName = Translations::roundItemName(int(value));
    if (const qint64 id = insertItem(classId, roundName, kRound, value)) {
        emit heatRoundAdded(roundName, QString::number(id));
    }
}

void eventManager::addHeat(int roundId, int number)
{
    if (!m_db) {
        return;
    }
    const qint64 value = number != 0 ? number : nextNumber(roundId, kHeat);
    if (value == 0) {
        return;
    }
    const QString heatName = Translations::heatName(int(value));
    if (const qint64 id = insertItem(roundId, heatName, kHeat, value)) {
        emit heatAdded(heatName, QString::number(id));
    }
}

void eventManager::addMain(const QString& classId)
{
    if (!m_db) {
        return;
    }
    // The class id is text: "14" gives parent 14, and text with no leading number gives parent 0.
    const qint64 parent = leadingNumber(classId);
    // Mains always take the next free number.
    const qint64 value = nextNumber(parent, kMain);
    if (value == 0) {
        return;
    }
    const QString main = mainName(value);
    if (const qint64 id = insertItem(parent, main, kMain, value)) {
        emit mainAdded(main, QString::number(id));
    }
}

qint64 eventManager::addRacerEntry(const QString& racerId, const QString& parentId, int type)
{
    // The racer id text becomes the item name and its number the value, so nameFree refuses the
    // same racer twice under one parent.
    return insertItem(leadingNumber(parentId), racerId, type, leadingNumber(racerId));
}

void eventManager::addClassRacer(const QString& racerId, const QString& racerName, const QString& parentId)
{
    if (addRacerEntry(racerId, parentId, kClassRacer) != 0) {
        emit classRacerAdded(parentId, racerId, racerName);
    }
}

void eventManager::addHeatRacer(const QString& racerId, const QString& racerName, const QString& heatId)
{
    if (addRacerEntry(racerId, heatId, kHeatRacer) != 0) {
        emit heatRacerAdded(heatId, racerId, racerName);
    }
}

void eventManager::addMainRacer(const QString& racerId, const QString& racerName, const QString& mainId)
{
    if (addRacerEntry(racerId, mainId, kMainRacer) != 0) {
        emit mainRacerAdded(mainId, racerId, racerName);
    }
}

EventItemList eventManager::getItems(const QString& parentId, int type)
{
    EventItemList items;
    if (!m_db) {
        return items;
    }
    // parentId is bound as text; ordering by id keeps insertion order.
    auto rs = m_db->sqlSelect(
        QStringLiteral(
            "SELECT id, name FROM event_items WHERE event_id = ? AND type = ? AND parent_id = ? ORDER BY id;"),
        {eventID, type, parentId});
    if (!rs) {
        return items;
    }
    for (; !rs->eof(); rs->moveNext()) {
        // Each pair is (item id, name).
        items.append({rs->field(QStringLiteral("id")).stringValue(), rs->field(QStringLiteral("name")).stringValue()});
    }
    return items;
}

EventItemList eventManager::racerEntries(const QString& parentId, int type)
{
    EventItemList racers;
    for (const auto& [id, racerId] : getItems(parentId, type)) {
        // A racer entry's name holds the racer id, so pairs become (racer id, racer name). A racer
        // missing from racer_table gets an empty name.
        racers.append({racerId, getRacerNameCar(racerId)});
    }
    return racers;
}

EventItemList eventManager::listClasses()
{
    // Classes are parented to the event id.
    return getItems(QString::number(eventID), kClass);
}

EventItemList eventManager::listHeatRounds(const QString& classId)
{
    return getItems(classId, kRound);
}

EventItemList eventManager::listMains(const QString& classId)
{
    return getItems(classId, kMain);
}

EventItemList eventManager::listClassRacers(const QString& classId)
{
    return racerEntries(classId, kClassRacer);
}

EventItemList eventManager::listHeats(const QString& roundId)
{
    return getItems(roundId, kHeat);
}

EventItemList eventManager::listHeatRacers(const QString& heatId)
{
    return racerEntries(heatId, kHeatRacer);
}

EventItemList eventManager::listMainRacers(const QString& mainId)
{
    return racerEntries(mainId, kMainRacer);
}

QString eventManager::getRacerNameCar(const QString& racerId)
{
    if (!m_db) {
        return {};
    }
    auto rs = m_db->sqlSelect(QStringLiteral("SELECT name FROM racer_table WHERE racer_id = ?;"), {racerId});
    if (!rs || rs->eof()) {
        return {};
    }
    return rs->field(QStringLiteral("name")).stringValue();
}

bool eventManager::addRegisteredRacer(const QString& racerId)
{
    if (!m_db || racerId.trimmed().isEmpty()) {
        return false;
    }
    const qint64 racer = leadingNumber(racerId);
    auto rs = m_db->sqlSelect(QStringLiteral("SELECT id FROM event_racer_table WHERE event_id = ? AND racer_id = ?;"),
                              {eventID, racer});
    // An already registered racer gives false; a failed lookup goes on to the insert.
    if (rs && !rs->eof()) {
        return false;
    }
    DatabaseTransaction transaction(*m_db);
    DatabaseRecord record;
    record.integerColumn(QStringLiteral("event_id"), eventID);
    record.integerColumn(QStringLiteral("racer_id"), racer);
    m_db->insertRecord(QStringLiteral("event_racer_table"), record);
    return !m_db->error() && transaction.commit();
}

bool eventManager::deleteRegisteredRacer(const QString& racerId)
{
    if (!m_db || racerId.trimmed().isEmpty()) {
        return false;
    }
    DatabaseTransaction transaction(*m_db);
    m_db->sqlExecute(QStringLiteral("DELETE FROM event_racer_table WHERE event_id = ? AND racer_id = ?;"),
                     {eventID, leadingNumber(racerId)});
    // Removing a racer who was not registered still gives true when nothing failed.
    return !m_db->error() && transaction.commit();
}

EventItemList eventManager::listRegisteredRacers()
{
    EventItemList racers;
    if (!m_db) {
        return racers;
    }
    // Lists racers in registration order, by row id, and looks up each name separately.
    auto rs = m_db->sqlSelect(QStringLiteral("SELECT racer_id FROM event_racer_table WHERE event_id = ? ORDER BY id;"),
                              {eventID});
    if (!rs) {
        return racers;
    }
    for (; !rs->eof(); rs->moveNext()) {
        const QString racerId = rs->field(QStringLiteral("racer_id")).stringValue();
        racers.append({racerId, getRacerNameCar(racerId)});
    }
    return racers;
}
