#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class Database;
class DatabaseStatement;

/// Items listed for the event tree as (key, name) pairs in the order they were added. The key
/// is the item's id in decimal, or for racer entries the racer's id; the name is the item's
/// name, or for racer entries the racer's name from racer_table ("" when the racer is gone).
using EventItemList = QList<std::pair<QString, QString>>;

/// The club events and the current event.
///
/// Event names are one name whatever their letter case: every operation that takes a name finds
/// the row through storedName. A database made before that rule may hold two names that differ
/// only in case; the exact name then finds its own row, so both stay reachable.
///
/// An event is one event_table row (unique name and seven settings) and a tree of event_items
/// rows under it: classes under the event; qualifier rounds, mains and class racer entries
/// under a class; heats under a round; racer entries under a heat or a main. Racers registered
/// for an event are event_racer_table rows.
///
/// The settings fields are written directly by the event editor and stored as they stand by
/// createEvent and saveEvent. eventID is the event that items are filed under and listed from;
/// name is the event that saveEvent writes. Every value reaches SQL bound. Each write (a class
/// with its rounds is one) commits on its own, and a write that fails is rolled back.
///
/// The signals are direct: their handlers have run when the raising call returns, always after
/// the change has been committed.
class eventManager : public QObject
{
    Q_OBJECT

public:
    /// Item types stored in event_items.type.
    enum ItemType
    {
        kClass = 10,
        kClassRacer = 11,
        kRound = 20,
        kHeat = 21,
        kHeatRacer = 22,
        kMain = 31,
        kMainRacer = 32,
    };

    explicit eventManager(QObject* parent = nullptr);

    /// Binds the connection (not owned) that every operation uses; before this, or with null,
    /// operations change nothing and list nothing.
    void initialize(Database* db);

    // Events

    /// The stored name that name stands for: the row of exactly that name, else the first row
    /// whose name differs from it only in letter case; empty when none (or unreadable).
    QString storedName(const QString& name);
    /// Stores a new event with the current settings, open, under name exactly as given. False
    /// for a blank name (quietly), a name stored in any letter case ("Error, duplicate name")
    /// or a database error. On success raises eventCreated(name) and then sets eventID to the
    /// new row; name and the settings stay as they were.
    bool createEvent(const QString& name);
    /// Deletes the event that name stands for (storedName) with its items and its registered
    /// racers, in one transaction, and raises eventDeleted with the stored name. A name no event
    /// has deletes and raises nothing and is no failure. False, with nothing raised, for a blank
    /// name or a database error. The fields keep their values.
    bool deleteEvent(const QString& name);
    /// Names of all stored events, sorted without regard to letter case.
    QStringList listOpenEvents();
    /// "none" followed by the names of the stored race profiles, sorted without regard to case.
    QStringList listProfiles();
    /// Makes the event that name stands for (storedName) current: name, eventID and the
    /// settings from its row; raises eventLoaded with the stored name. False, with nothing changed and nothing
    /// raised, when no event has that name or the table cannot be read (the editor then shows
    /// "Error loading Event").
    bool loadEvent(const QString& name);
    /// Writes the settings into the row name stands for (storedName), raising nothing (the result is
    /// the caller's answer); when no row has that name, creates it as createEvent does. False
    /// when name is empty or the database refuses.
    bool saveEvent();

    // Items. An add that stores nothing raises nothing and says why: "Please enter a name",
    // "Please enter a unique name" (the name is taken under that parent in this event), or
    // "Database Error (event_items):" with the database's message.

    /// Adds a class under the current event with qualifier rounds 1 to qRounds under it, in one
    /// transaction: all of it or, after a database error, none. Then raises classAdded and
    /// heatRoundAdded for each round.
    void addClass(const QString& className);
    /// Adds a qualifier round under the class and raises heatRoundAdded; number 0 takes the
    /// next free number (largest under the class plus one).
    void addHeatRound(int classId, int number);
    /// Adds a heat under the round and raises heatAdded; number 0 takes the next free number.
    void addHeat(int roundId, int number);
    /// Adds the class's next main ("A Main" to "H Main", then "Main 9", ...) and raises mainAdded.
    void addMain(const QString& classId);
    /// Racer entries: the racer (by id) under the class, heat or main parentId. A racer has at
    /// most one entry under one parent. Each raises its racer-added signal with
    /// (parentId, racerId, racerName).
    void addClassRacer(const QString& racerId, const QString& racerName, const QString& parentId);
    void addHeatRacer(const QString& racerId, const QString& racerName, const QString& heatId);
    void addMainRacer(const QString& racerId, const QString& racerName, const QString& mainId);

    /// The classes of the current event.
    EventItemList listClasses();
    /// Under a class: its qualifier rounds, its mains, its racer entries.
    EventItemList listHeatRounds(const QString& classId);
    EventItemList listMains(const QString& classId);
    EventItemList listClassRacers(const QString& classId);
    /// The heats of a round.
    EventItemList listHeats(const QString& roundId);
    /// The racer entries of a heat or a main, by its own id.
    EventItemList listHeatRacers(const QString& heatId);
    EventItemList listMainRacers(const QString& mainId);

    /// The racer's name from racer_table, "" when there is none.
    QString getRacerNameCar(const QString& racerId);

    /// Registers the racer for the current event; false for a blank id, a racer already
    /// registered, or a database error.
    bool addRegisteredRacer(const QString& racerId);
    /// Removes the racer's registration for the current event; false for a blank id or a
    /// database error.
    bool deleteRegisteredRacer(const QString& racerId);
    /// The racers registered for the current event, in the order they were registered.
    EventItemList listRegisteredRacers();

    int eventID = 0;
    QString name;
    int qSortingMethod = 0; ///< 0 "Total Laps", 1 "Best Lap"
    int qNumOfDrivers = 8;
    QString qRaceProfile;
    int qRounds = 1;
    int mNumOfDrivers = 8;
    QString mRaceProfile;
    int mBumpUps = 0;

signals:
    void eventCreated(const QString& name);
    void eventDeleted(const QString& name);
    void eventLoaded(const QString& name);
    void classAdded(const QString& name, const QString& id);
    void heatRoundAdded(const QString& name, const QString& id);
    void heatAdded(const QString& name, const QString& id);
    void mainAdded(const QString& name, const QString& id);
    void classRacerAdded(const QString& parentId, const QString& racerId, const QString& racerName);
    void heatRacerAdded(const QString& parentId, const QString& racerId, const QString& racerName);
    void mainRacerAdded(const QString& parentId, const QString& racerId, const QString& racerName);

private:
    /// The event_id and stored name of the row that name stands for (storedName); id 0 when
    /// none, nothing when the table cannot be read.
    std::optional<std::pair<qint64, QString>> findEvent(const QString& name);
    /// Stores one item under the current event; its id, or 0 when nothing was stored (blank
    /// or repeated name, database error; each reported).
    qint64 insertItem(qint64 parentId, const QString& itemName, int type, qint64 value);
    /// Whether the name may be stored under the parent: not blank and not taken there in this
    /// event. False is reported.
    bool nameFree(qint64 parentId, const QString& itemName);
    /// Writes one item with `insert` (an event_items insert) and commits nothing: the caller's
    /// transaction holds it. Its id, or 0 after a database error, not reported.
    qint64 writeItem(DatabaseStatement& insert, qint64 parentId, const QString& itemName, int type, qint64 value);
    /// The largest number among the items of the type under the parent, plus one; 0 after a
    /// reported database error.
    qint64 nextNumber(qint64 parentId, int type);
    EventItemList getItems(const QString& parentId, int type);
    EventItemList racerEntries(const QString& parentId, int type);
    /// Stores a racer entry; its id, or 0 when nothing was stored.
    qint64 addRacerEntry(const QString& racerId, const QString& parentId, int type);
    void reportItemError();

    Database* m_db = nullptr;
};
