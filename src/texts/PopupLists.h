#pragma once

#include <QString>
#include <QStringList>

/// The pop-up lists whose entries are named texts. A choice is stored by its position, never
/// by the displayed text: either as the English key of the entry (equal to the entry's English
/// default) or, for the accuracy, e-mail-recipient and race-report lists, as the position itself.
/// Stored keys are mapped back to the named text of the same meaning where they are shown again
/// (race reports).
namespace Translations {

enum class PopupList
{
    RaceType,            ///< raceTypePopUpBox
    RoundType,           ///< roundTypePopUpMenu
    GraphType,           ///< PopUpMenu_ST_GraphType
    LapIndication,       ///< LapIndicationPopUpMenu
    RankMethod,          ///< Popupmenu_RC_RankMethod
    RankChange,          ///< Popupmenu_RC_RankChangeAnnounce
    BestLapAnnouncement, ///< Popupmenu_RC_BestLapAnnounce
    CountdownType,       ///< Popupmenu_RC_CountdownType
    ClosePrompt,         ///< PopupMenu1_GC_ClosePrompt
    Accuracy,            ///< PopupMenu_GC_HWAccuracy (stores the position)
    EmailRecipients,     ///< PopupMenu_GC_EmailRecipients (stores the position)
    EmailReports,        ///< PopupMenu_GC_EmailReports (stores the position)
};

/// The list's designed control name, e.g. "roundTypePopUpMenu".
QString popupControlName(PopupList list);

/// True for the lists that store the chosen position rather than an English key.
bool storesPosition(PopupList list);

/// The entries as shown, in the language in force, in list order.
QStringList popupEntries(PopupList list);

/// The menu's initial value: the entries joined by a carriage return.
QString popupInitialValue(PopupList list);

/// What a choice stores: the English key of the entry at `index`, or the position as decimal
/// text for the position lists; the empty text for an index outside the list.
QString storedValue(PopupList list, int index);

/// The entry a stored value selects (keys compared without regard to letter case; a position
/// list takes the number), or -1 when the value names no entry.
int indexOfStoredValue(PopupList list, const QString& stored);

/// The displayed text for a stored value, in the language in force; a value that names no entry
/// comes back unchanged, so nothing stored is lost from a report.
QString textForStoredValue(PopupList list, const QString& stored);

/// The English keys of a key list, in order (empty for a position list).
QStringList storedKeys(PopupList list);

} // namespace Translations
