/*
 * Defines TestPanel and BadPanel from their control tables, and gives TestPanel's handlers. Each
 * handler named control_Event is bound to that event of that control and appends the event's name
 * and arguments to log, which the tests compare. KeyDown returns whether the key is in swallowed;
 * the MouseDown handlers return false.
 */
#include "TestPanel.h"

#define BRENMOOR_CONTROLS "TestPanel.def"
#define BRENMOOR_CONTROL_OWNER TestPanel
#include "ui/widgets/ControlDefinitions.inc"

// Each include reads the table and owner named just above it, so BadPanel's pair is set before the
// second include.
#define BRENMOOR_CONTROLS "BadPanel.def"
#define BRENMOOR_CONTROL_OWNER BadPanel
#include "ui/widgets/ControlDefinitions.inc"

void TestPanel::choice_Open(PopupMenu*)
{
    log.append(QStringLiteral("choice_Open"));
}

void TestPanel::choice_Change(PopupMenu* control)
{
    log.append(QStringLiteral("choice_Change %1").arg(control->listIndex()));
}

void TestPanel::field_TextChange(TextField* control)
{
    log.append(QStringLiteral("field_TextChange ") + control->text());
}

bool TestPanel::field_KeyDown(TextField*, const QString& key)
{
    log.append(QStringLiteral("field_KeyDown ") + key);
    // This is true for x, the default of swallowed, and then the field drops that key.
    return swallowed.contains(key);
}

void TestPanel::box_Action(CheckBox* control)
{
    log.append(QStringLiteral("box_Action %1").arg(control->isChecked()));
}

void TestPanel::list_Change(Listbox* control)
{
    log.append(QStringLiteral("list_Change %1").arg(control->listIndex()));
}

void TestPanel::list_Open(Listbox*)
{
    log.append(QStringLiteral("list_Open"));
}

void TestPanel::list_CellAction(Listbox*, int row, int column)
{
    log.append(QStringLiteral("list_CellAction %1 %2").arg(row).arg(column));
}

bool TestPanel::cell_MouseDown(Label* control, int, int)
{
    log.append(QStringLiteral("cell_MouseDown %1").arg(control->index()));
    return false;
}

void TestPanel::go_Action(PushButton*)
{
    log.append(QStringLiteral("go_Action"));
}

void TestPanel::picture_Paint(Canvas*, QPainter&)
{
    log.append(QStringLiteral("picture_Paint"));
}

bool TestPanel::picture_MouseDown(Canvas*, int x, int y)
{
    log.append(QStringLiteral("picture_MouseDown %1,%2").arg(x).arg(y));
    return false;
}
