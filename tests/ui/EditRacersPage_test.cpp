#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "WindowFixture.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"

class EditRacersPageTest : public WindowFixture
{
};

TEST_F(EditRacersPageTest, EachFieldTakesTheNameCharactersAndItsOwnExtras)
{
    mainWindow& w = window();
    EditRacersPage& page = *w.editRacersPage();
    const std::pair<QWidget*, QString> fields[] = {
        {page.nameField(), "Ann*Driver"},
        {page.pronounceNameField(), "AnnDriver"},
        {page.EditField_ER_Email(), "Ann@Driver"},
        {page.uidField()->lineEdit(), "AnnDriver"},
    };
    for (const auto& [field, expected] : fields) {
        auto* edit = qobject_cast<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(field, "Ann*@Driver");
        EXPECT_EQ(edit->text(), expected) << field->objectName().toStdString();
    }
}

TEST_F(EditRacersPageTest, RacerListHasItsHeadingsCheckColumnStripesAndSwatches)
{
    mainWindow& w = window();
    EditRacersPage& page = *w.editRacersPage();
    Listbox& list = *page.RacerListBox();
    EXPECT_TRUE(list.isColumnCheckable(EditRacersPage::kEnabledColumn));
    EXPECT_EQ(list.heading(0), "racer_id");
    EXPECT_EQ(list.heading(7), Translations::t_uid());
    EXPECT_EQ(list.heading(11), Translations::t_enabled());
    EXPECT_EQ(page.modelPopUpMenu()->count(), 1);
    EXPECT_EQ(page.modelPopUpMenu()->currentText(), QString());

    const QString colors = G_Preferences->readS("editRacersColor");
    G_Preferences->write("editRacersColor", "*");
    list.addRow({"1", "Ann", "Stock", "", "", "", "", "A1", "", "", "255,0,0", ""});
    list.addRow({"2", "Ben", "Mod", "", "", "", "", "B2", "", "", "", ""});
    list.addRow({"3", "Cid", "Mod", "", "", "", "", "C3", "", "", "0,0,255", ""});
    list.setListIndex(-1);
    w.PagePanel1()->setValue(mainWindow::kEditRacersPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    saveShot(w, "edit-racers-page.png");

    // A point near a cell's top right corner: the cell's background, clear of its text.
    const auto colorAt = [&](int row, int column) {
        const QImage shot = list.viewport()->grab().toImage();
        const QRect cell = list.visualItemRect(list.topLevelItem(row));
        const int x = list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) - 4;
        return shot.pixelColor(x, cell.top() + 2);
    };
    const QColor stripe(0xED, 0xF3, 0xFE);
    EXPECT_EQ(colorAt(0, 1), stripe) << "even rows are striped";
    EXPECT_NE(colorAt(1, 1), stripe);
    EXPECT_EQ(colorAt(2, 1), stripe);
    EXPECT_EQ(colorAt(0, EditRacersPage::kColorColumn), QColor(255, 0, 0)) << "the swatch";
    EXPECT_EQ(colorAt(2, EditRacersPage::kColorColumn), QColor(0, 0, 255));
    EXPECT_EQ(colorAt(1, EditRacersPage::kColorColumn), colorAt(1, 1)) << "a row without a colour";

    G_Preferences->write("editRacersColor", "0");
    EXPECT_EQ(colorAt(0, EditRacersPage::kColorColumn), stripe) << "colours hidden";
    G_Preferences->write("editRacersColor", colors);
    list.removeAllRows();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(EditRacersPageTest, SpeakAsksForTheSpokenNameOrElseTheName)
{
    EditRacersPage& page = *window().editRacersPage();
    QSignalSpy speak(&page, &EditRacersPage::speakRequested);
    page.nameField()->setText("Ann Driver");
    page.pronounceNameField()->setText("Anne Dryver");
    QTest::mouseClick(page.PushButton_ER_Speak(), Qt::LeftButton);
    page.pronounceNameField()->clear();
    QTest::mouseClick(page.PushButton_ER_Speak(), Qt::LeftButton);
    ASSERT_EQ(speak.size(), 2);
    EXPECT_EQ(speak[0].at(0).toString(), "Anne Dryver");
    EXPECT_EQ(speak[1].at(0).toString(), "Ann Driver");
}
