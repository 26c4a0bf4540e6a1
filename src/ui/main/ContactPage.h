#pragma once

#include "ui/main/WindowPage.h"

class Database;

/// Page 2 of the page panel (PE): the contact form to the program's maker. What the user types
/// stays in the fields until the user changes it; sending empties nothing.
class ContactPage final : public WindowPage
{
    Q_OBJECT

public:
    /// `db` is the program's database (not owned); null when there is none.
    ContactPage(raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

private:
    Database* m_db = nullptr;

#define BRENMOOR_CONTROLS "ui/main/ContactPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
