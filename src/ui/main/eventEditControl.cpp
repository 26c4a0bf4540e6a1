#include "ui/main/eventEditControl.h"

#include <QEvent>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "core/Notifier.h"
#include "events/eventManager.h"

#define BRENMOOR_CONTROLS "ui/main/eventEditControl.def"
#define BRENMOOR_CONTROL_OWNER eventEditControl
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// A field's text as a whole number; false when it is not a number (empty counts as none).
bool readWhole(const QString& text, int* value)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (ok) {
        *value = int(std::lround(number));
    }
    return ok;
}

} // namespace

eventEditControl::~eventEditControl()
{
    // The controls outlive this part of the object while the base destroys them.
    for (QObject* watched : {m_eventsBox, m_eventsLine, m_qProfiles, m_mProfiles}) {
        if (watched) {
            watched->removeEventFilter(this);
        }
    }
}

eventEditControl::eventEditControl(QWidget* parent)
    : Container(parent)
{
    setDesignedSize(QSize(358, 420));
    buildControls(QPoint(0, 0));
    // The stored events and profiles are read afresh when the director reaches for them.
    m_eventsBox = PopupMenu_EM_Events();
    m_eventsLine = PopupMenu_EM_Events()->lineEdit();
    m_qProfiles = PopupMenu_EM_qRaceProfile();
    m_mProfiles = PopupMenu_EM_mRaceProfile();
    for (QObject* watched : {m_eventsBox, m_eventsLine, m_qProfiles, m_mProfiles}) {
        if (watched) {
            watched->installEventFilter(this);
        }
    }
    runOpenHandlers();
}

void eventEditControl::initialize(eventManager* manager)
{
    bmEventManager = manager;
    refillEvents();
}

bool eventEditControl::eventFilter(QObject* watched, QEvent* event)
{
    // Only compares pointers: the filter also sees the events of controls being destroyed.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_eventsBox || watched == m_eventsLine)) {
        refillEvents();
    } else if (event->type() == QEvent::Enter && watched == m_qProfiles) {
        refillProfiles(*PopupMenu_EM_qRaceProfile());
    } else if (event->type() == QEvent::Enter && watched == m_mProfiles) {
        refillProfiles(*PopupMenu_EM_mRaceProfile());
    }
    return Container::eventFilter(watched, event);
}

void eventEditControl::refillEvents()
{
    if (!bmEventManager) {
        return;
    }
    ComboBox& box = *PopupMenu_EM_Events();
    const QString text = box.currentText();
    m_refilling = true;
    box.clear();
    box.addItems(bmEventManager->listOpenEvents());
    box.setCurrentIndex(-1);
    box.setEditText(text);
    m_refilling = false;
}

void eventEditControl::refillProfiles(PopupMenu& menu)
{
    if (!bmEventManager) {
        return;
    }
    m_refilling = true;
    menu.clear();
    menu.addItems(bmEventManager->listProfiles());
    // Filled afresh with no row chosen; the event keeps its stored profile, as refilling
    // stores nothing.
    menu.setCurrentIndex(-1);
    m_refilling = false;
}

void eventEditControl::selectText(PopupMenu& menu, const QString& text)
{
    for (int row = 0; row < menu.count(); ++row) {
        if (menu.itemText(row).compare(text, Qt::CaseInsensitive) == 0) {
            menu.setCurrentIndex(row);
        }
    }
}

// What the manager reports

void eventEditControl::eventCreated(const QString& name)
{
    m_refilling = true;
    const QString text = PopupMenu_EM_Events()->currentText();
    PopupMenu_EM_Events()->addItem(name);
    PopupMenu_EM_Events()->setEditText(text);
    m_refilling = false;
}

void eventEditControl::eventDeleted(const QString&)
{
    m_refilling = true;
    PopupMenu_EM_Events()->clear();
    if (bmEventManager) {
        PopupMenu_EM_Events()->addItems(bmEventManager->listOpenEvents());
    }
    PopupMenu_EM_Events()->setCurrentIndex(-1);
    m_refilling = false;
}

void eventEditControl::eventLoaded(const QString&)
{
    if (!bmEventManager) {
        return;
    }
    const eventManager& m = *bmEventManager;
    loadingEventSettings = true;
    PopupMenu_EM_QSort()->setCurrentIndex(m.qSortingMethod);
    EditField_EM_qRounds()->setText(QString::number(m.qRounds));
    EditField_EM_qNumOfDrivers()->setText(QString::number(m.qNumOfDrivers));
    selectText(*PopupMenu_EM_qRaceProfile(), m.qRaceProfile);
    EditField_EM_mBumpUps()->setText(QString::number(m.mBumpUps));
    EditField_EM_mNumOfDrivers()->setText(QString::number(m.mNumOfDrivers));
    selectText(*PopupMenu_EM_mRaceProfile(), m.mRaceProfile);
    loadingEventSettings = false;
}

// The event box and its buttons

void eventEditControl::PushButton_EM_CreateEvent_Action(PushButton*)
{
    const QString name = PopupMenu_EM_Events()->currentText();
    if (name.isEmpty() || !bmEventManager) {
        return;
    }
    if (!bmEventManager->createEvent(name)) {
        GM_MsgBox(QStringLiteral("Error creating event"));
        return;
    }
    // Items are filed under the new event from now on, so it becomes the loaded one: the
    // tree, the saved name and the settings shown all follow it.
    bmEventManager->loadEvent(name);
}

void eventEditControl::PushButton_EM_DeleteEvent_Action(PushButton*)
{
    if (!bmEventManager) {
        return;
    }
    ComboBox& box = *PopupMenu_EM_Events();
    // The event the typed name stands for, as the manager finds it; a delete that finds none
    // removes nothing and so changes nothing here either, and says nothing.
    const QString name = bmEventManager->storedName(box.currentText());
    if (!bmEventManager->deleteEvent(box.currentText())) {
        GM_MsgBox(QStringLiteral("Error deleting event"));
        return;
    }
    if (name.isEmpty()) {
        return;
    }
    for (int row = 0; row < box.count(); ++row) {
        if (box.itemText(row) == name) {
            m_refilling = true;
            box.removeItem(row);
            m_refilling = false;
            break;
        }
    }
    if (bmEventManager->name == name) {
        // Nothing may be filed under, or saved into, the event that is gone.
        bmEventManager->eventID = 0;
        bmEventManager->name.clear();
        emit currentEventClosed();
    }
    if (box.count() > 0) {
        box.setCurrentIndex(0); // loads the first event
    } else {
        m_refilling = true;
        box.setEditText(QString());
        m_refilling = false;
    }
}

void eventEditControl::PushButton_EM_SaveEvent_Action(PushButton*)
{
    if (PopupMenu_EM_Events()->currentText().isEmpty() || !bmEventManager) {
        return;
    }
    if (!bmEventManager->saveEvent()) {
        GM_MsgBox(QStringLiteral("Save event failed"));
    }
}

void eventEditControl::PopupMenu_EM_Events_Change(ComboBox* control)
{
    const QString name = control->currentText();
    // Typing a new name loads nothing; a name of the list (chosen or typed out, in any letter
    // case) is loaded.
    const bool listed = !name.isEmpty() && control->findText(name, Qt::MatchFixedString) >= 0;
    if (m_refilling || !listed || !bmEventManager) {
        return;
    }
    // The manager finds the event as it finds it everywhere: the exact name first, so that of
    // two names stored in different letter case each loads its own event.
    if (!bmEventManager->loadEvent(name)) {
        GM_MsgBox(QStringLiteral("Error loading Event"));
    }
}

// Settings

void eventEditControl::saveSetting(const QString& failure)
{
    if (!bmEventManager->saveEvent()) {
        GM_MsgBox(failure);
    }
}

void eventEditControl::PopupMenu_EM_QSort_Change(PopupMenu* control)
{
    if (loadingEventSettings || m_refilling || !bmEventManager) {
        return;
    }
    bmEventManager->qSortingMethod = control->listIndex();
    saveSetting(QStringLiteral("Failed to save event setting"));
}

void eventEditControl::PopupMenu_EM_qRaceProfile_Change(PopupMenu* control)
{
    if (loadingEventSettings || m_refilling || !bmEventManager) {
        return;
    }
    bmEventManager->qRaceProfile = control->currentText();
    saveSetting(QStringLiteral("Failed to save event setting"));
}

void eventEditControl::PopupMenu_EM_mRaceProfile_Change(PopupMenu* control)
{
    if (loadingEventSettings || m_refilling || !bmEventManager) {
        return;
    }
    bmEventManager->mRaceProfile = control->currentText();
    saveSetting(QStringLiteral("Failed to save event setting"));
}

void eventEditControl::countChanged(TextField& field, int smallest, int& store)
{
    if (loadingEventSettings || !bmEventManager) {
        return;
    }
    const QString text = field.text();
    int number = 0;
    const QString least = QString::number(smallest);
    if (text.isEmpty()) {
        if (smallest == 0) {
            // An emptied bump-ups field reads 0.
            field.setText(least);
            field.setCursorPosition(1);
        }
        store = smallest == 0 ? 0 : 1;
    } else if (!readWhole(text, &number) || (smallest > 0 && text == QLatin1String("0"))) {
        field.setText(least);
        field.setCursorPosition(1);
        store = smallest;
    } else {
        store = number;
    }
    saveSetting(QStringLiteral("Failed to save Event setting"));
}

void eventEditControl::EditField_EM_qRounds_TextChange(TextField* control)
{
    if (bmEventManager) {
        countChanged(*control, 1, bmEventManager->qRounds);
    }
}

void eventEditControl::EditField_EM_qNumOfDrivers_TextChange(TextField* control)
{
    if (bmEventManager) {
        countChanged(*control, 1, bmEventManager->qNumOfDrivers);
    }
}

void eventEditControl::EditField_EM_mNumOfDrivers_TextChange(TextField* control)
{
    if (bmEventManager) {
        countChanged(*control, 1, bmEventManager->mNumOfDrivers);
    }
}

void eventEditControl::EditField_EM_mBumpUps_TextChange(TextField* control)
{
    if (bmEventManager) {
        countChanged(*control, 0, bmEventManager->mBumpUps);
    }
}

void eventEditControl::step(TextField& field, int by, int smallest)
{
    int number = 0;
    readWhole(field.text(), &number);
    field.setText(QString::number(std::max(smallest, number + by)));
}

void eventEditControl::BevelButton_EM_qRoundsSubtract_Action(BevelButton*)
{
    step(*EditField_EM_qRounds(), -1, 1);
}

void eventEditControl::BevelButton_EM_qRoundsAdd_Action(BevelButton*)
{
    step(*EditField_EM_qRounds(), 1, 1);
}

void eventEditControl::BevelButton_EM_qNumOfDriversSubtract_Action(BevelButton*)
{
    step(*EditField_EM_qNumOfDrivers(), -1, 1);
}

void eventEditControl::BevelButton_EM_qNumOfDriversAdd_Action(BevelButton*)
{
    step(*EditField_EM_qNumOfDrivers(), 1, 1);
}

void eventEditControl::BevelButton_EM_mNumOfDriversSubtract_Action(BevelButton*)
{
    step(*EditField_EM_mNumOfDrivers(), -1, 1);
}

void eventEditControl::BevelButton_EM_mNumOfDriversAdd_Action(BevelButton*)
{
    step(*EditField_EM_mNumOfDrivers(), 1, 1);
}

void eventEditControl::BevelButton_EM_mBumpUpsAdd_Action(BevelButton*)
{
    step(*EditField_EM_mBumpUps(), 1, 0);
}

void eventEditControl::BevelButton_EM_mBumpUpsSubtract_Action(BevelButton*)
{
    step(*EditField_EM_mBumpUps(), -1, 0);
}
