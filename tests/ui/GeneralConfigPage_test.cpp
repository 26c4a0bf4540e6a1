#include <QTest>
#include "WindowFixture.h"
#include "race/raceObject.h"
#include "themes/theme.h"
#include "ui/main/GeneralConfigPage.h"

class GeneralConfigPageTest : public WindowFixture
{
};

TEST_F(GeneralConfigPageTest, Debug)
{
    theme look;
    GeneralConfigPage page(*G_Preferences->theRaceObject, *G_Preferences, look);
    page.buildControls(QPoint(0, 91));
    QWidget* w = page.EditField_GC_EmailServer();
    for (int i = 0; i < 14; ++i) {
        qDebug() << w->objectName() << w->metaObject()->className() << (w->focusPolicy() & Qt::TabFocus);
        w = w->nextInFocusChain();
    }
}
