#include "ui/main/GeneralConfigPage.h"
#include "ui/main/mainWindow.h"
#include "ui/themeeditor/themeWindow.h"

QWidget* mainWindow::openThemeEditor()
{
    // A child of the window, so open editors end with the program; still a window of its own.
    auto* editor = new themeWindow(m_preferences, *m_bmTheme, this);
    GeneralConfigPage* list = m_generalConfigPage;
    connect(editor, &themeWindow::themeListed, list, &GeneralConfigPage::listTheme);
    connect(editor, &themeWindow::themeUnlisted, list, &GeneralConfigPage::unlistTheme);
    connect(editor, &themeWindow::defaultThemeChosen, list, &GeneralConfigPage::chooseDefaultTheme);
    editor->show();
    return editor;
}
