#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "ScriptedFileDialogs.h"
#include "WindowFixture.h"
#include "texts/Translations.h"
#include "ui/main/GeneralConfigPage.h"

// A finished import closes the database, so it has a program of its own.
class ImportAllDataTest : public WindowFixture
{
};

TEST_F(ImportAllDataTest, AFinishedImportSaysSoAndEndsTheProgram)
{
    // An older installation: its settings file and a copy of a database.
    QTemporaryDir older;
    ASSERT_TRUE(older.isValid());
    QFile settings(older.filePath(QStringLiteral("preferences.xml")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?><preferences/>");
    settings.close();
    mainWindow& w = window();
    G_Database->commit();
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open(G_Database->databaseFile().toUtf8().constData(), &copy), SQLITE_OK);
    const QByteArray into = "VACUUM INTO '" + older.filePath(QStringLiteral("BrenmoorDB")).toUtf8() + "';";
    ASSERT_EQ(sqlite3_exec(copy, into.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(copy);

    ScriptedFileDialogs dialogs;
    dialogs.answers.push_back(older.path());
    s_program->notes.answers = {true};
    GeneralConfigPage& page = *w.generalConfigPage();
    bool quit = false;
    page.quitProgram = [&] { quit = true; };
    QTest::mouseClick(page.PushButton_GC_ImportAll(), Qt::LeftButton);

    EXPECT_EQ(s_program->notes.questions.size(), 1) << "the overwrite is confirmed first";
    ASSERT_FALSE(s_program->notes.notices.isEmpty());
    EXPECT_EQ(s_program->notes.notices.back(), Translations::t_applicationwillcloserelaunch());
    EXPECT_TRUE(quit);
    EXPECT_FALSE(G_Database->isConnected());
}
