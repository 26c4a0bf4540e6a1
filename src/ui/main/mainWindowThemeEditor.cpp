#include <QSignalBlocker>

#include "ui/main/GeneralConfigPage.h"
#include "ui/main/mainWindow.h"
#include "ui/themeeditor/themeWindow.h"

void mainWindow::connectThemeEditor()
{
    connect(m_generalConfigPage, &GeneralConfigPage::themeEditorRequested, this, [this] { openThemeEditor(); });
}

QWidget* mainWindow::openThemeEditor()
{
    // A child of the window, so open editors end with the program; still a window of its own.
    auto* editor = new themeWindow(m_preferences, *m_bmTheme, this);
    PopupMenu* list = m_generalConfigPage->PopupMenu1_GC_SelectTheme();

    // Listing or unlisting a name that is not chosen is no choice of the user's: the list's
    // change handling (which writes the preference and loads the theme) must not run for it.
    connect(editor, &themeWindow::themeListed, list, [list](const QString& name) {
        if (list->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) {
            return;
        }
        const QSignalBlocker quiet(list);
        const int chosen = list->currentIndex();
        list->addItem(name);
        list->setCurrentIndex(chosen);
    });
    connect(editor, &themeWindow::themeUnlisted, list, [list](const QString& name) {
        for (int row = list->count() - 1; row >= 0; --row) {
            if (list->itemText(row) != name) {
                continue;
            }
            if (row == list->currentIndex()) {
                list->removeItem(row);
            } else {
                const QSignalBlocker quiet(list);
                list->removeItem(row);
            }
        }
    });
    connect(editor, &themeWindow::defaultThemeChosen, list, [list] {
        for (int row = 0; row < list->count(); ++row) {
            const QString text = list->itemText(row);
            if (text == QLatin1String("default") || text == QLatin1String("Brenmoor")) {
                list->setCurrentIndex(row);
            }
        }
    });
    editor->show();
    return editor;
}
