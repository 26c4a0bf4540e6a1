/*
 * Drives the contact page in a shown window: the fields are filled by typing and tabbing on from
 * the name field, then Send is clicked twice. An address of only blanks gives just the
 * enter-an-email notice and leaves the typed entries in place; a padded address gets past that
 * check, opens a one-second "Sending Message" notice that is closed again, and ends in an error
 * notice. A larger window leaves the message area at its size.
 */
#include <QTest>

#include "WindowFixture.h"
#include "texts/Translations.h"
#include "ui/main/ContactPage.h"

class ContactPageTest : public WindowFixture
{
};

TEST_F(ContactPageTest, SendWithoutAnAddressAsksForOneAndKeepsTheEntries)
{
    mainWindow& w = window();
    ContactPage& page = *w.contactPage();
    w.PagePanel1()->setValue(mainWindow::kContactPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The focus runs down the column: name, e-mail, subject, message, Send.
    page.TextField_PE_YourName()->setFocus();
    QTest::keyClicks(page.TextField_PE_YourName(), "Ann Driver");
    QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    // Three spaces, so the address field is not empty yet holds no address.
    QTest::keyClicks(w.focusWidget(), "   ");
    QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(w.focusWidget(), "Lap counter");
    QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(w.focusWidget(), "Hello");
    EXPECT_EQ(page.TextField_PE_YourEmail()->text(), "   ");
    EXPECT_EQ(page.TextField_PE_YourSubject()->text(), "Lap counter");
    EXPECT_EQ(page.TextArea_PE_YourMessage()->text(), "Hello");
    saveShot(w, "contact-page.png");

    // Cleared first, so the list holds only what this click adds.
    s_program->notes.notices.clear();
    QTest::mouseClick(page.PushButton_PE_Send(), Qt::LeftButton);
    EXPECT_EQ(s_program->notes.notices, QStringList{Translations::t_pleaseenteremail()}) << "blanks are no address";
    EXPECT_EQ(page.TextField_PE_YourName()->text(), "Ann Driver");

    s_program->notes.notices.clear();
    s_program->notes.timedNotices.clear();
    // Spaces around the address; the notices below show the blank check no longer stops the send.
    page.TextField_PE_YourEmail()->setText(" ann@example.org ");
    QTest::mouseClick(page.PushButton_PE_Send(), Qt::LeftButton);
    EXPECT_EQ(s_program->notes.notices, QStringList{"Error sending message"}) << "no web service is set here";
    ASSERT_EQ(s_program->notes.timedNotices.size(), 1u);
    EXPECT_EQ(s_program->notes.timedNotices[0]->message, "Sending Message");
    EXPECT_EQ(s_program->notes.timedNotices[0]->timeLimit, 1);
    EXPECT_TRUE(s_program->notes.timedNotices[0]->closed) << "a post that cannot start closes its notice";

    w.resize(1200, 900);
    EXPECT_EQ(page.TextArea_PE_YourMessage()->geometry().size(), QSize(512, 192)) << "nothing stretches";
    w.resize(1024, 768);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}
