#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "core/StackCleaner.h"

TEST(StackCleaner, FramesBecomeDeclarations)
{
    const struct
    {
        const char* frame;
        const char* declaration;
    } cases[] = {
        {"Preferences.readS%s%o<Preferences>s", "Function Preferences.readS( string ) as string"},
        {"App.Event_Open%%o<App>", "Sub App.Event_Open()"},
        {"mainWindow.mainWindow.raceTimer_Action%%o<mainWindow.mainWindow>o<Timer>",
         "Sub mainWindow.mainWindow.raceTimer_Action( mainWindow.mainWindow, Timer )"},
        {"raceObject.secondsToTime%s%o<raceObject>f8s",
         "Function raceObject.secondsToTime( double, string ) as string"},
        {"Globals.GM_StringToColor%c%s", "Function Globals.GM_StringToColor( string ) as color"},
        // Markers.
        {"Globals.Show$%%o<Window>b", "Sub Globals.Show( extends Window, boolean )"},
        {"raceCar.Laps=%%o<raceCar>i4", "Sub raceCar.Laps( assigns int32 )"},
        {"Globals.Sum*%f8%A1f8", "Function Globals.Sum( paramarray double() ) as double"},
        {"theme.themeChanged#%%o<theme>", "Event theme.themeChanged()"},
        // Markers on a frame without parameters are only removed.
        {"Globals.Odd$=*%%", "Sub Globals.Odd()"},
        // A result code outside the table gives no result type.
        {"Globals.Variant%v%", "Sub Globals.Variant()"},
        // Further parts are ignored; the receiving object is compared without letter case.
        {"Racer.Go%%o<RACER>u2%extra", "Sub Racer.Go( uint16 )"},
        // A parameter outside the table is lost.
        {"Globals.Ptr%%ps", "Sub Globals.Ptr( string )"},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(StackCleaner::CleanMangledFunction(QString::fromLatin1(c.frame)), QLatin1String(c.declaration))
            << c.frame;
    }
}

TEST(StackCleaner, ParamsParseEveryTypeCode)
{
    const struct
    {
        const char* codes;
        QStringList types;
    } cases[] = {
        {"bsc", {"boolean", "string", "color"}},
        {"i1i2i4i8", {"int8", "int16", "int32", "int64"}},
        {"u1U8", {"uint8", "uint64"}},
        {"f4f8f2", {"single", "double"}},
        {"o<a.b.C>", {"a.b.C"}},
        {"A1s", {"string()"}},
        {"A2i4", {"int32(,)"}},
        {"&A1s", {"byref string()"}},
        {"s&i4", {"string", "byref int32"}},
        {"ix", {"int0"}},
        // An integer code followed by a qualified enumeration name: "<" and other characters
        // outside the codes are skipped, so the rest from the first "o" reads as an object.
        {"i4<Mode.Red>", {"int32", "de.Red"}},
        // Marks with no type after them decorate nothing.
        {"s&", {"string"}},
        {"sA2", {"string"}},
        {"", {}},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(StackCleaner::ParseParams(QString::fromLatin1(c.codes)), c.types) << c.codes;
    }
}

TEST(StackCleaner, StackDropsStartupAndBrokenFramesAndPassesNativeFramesThrough)
{
    const QStringList frames = {
        QStringLiteral("Preferences.readS%s%o<Preferences>s"),
        QStringLiteral("RaceControl::startRace(bool)"),
        QStringLiteral("only%one"),
        QStringLiteral("QCoreApplication::exec()"),
        QStringLiteral("main"),
        QStringLiteral("__libc_start_main"),
        QStringLiteral("_start"),
        QStringLiteral(""),
    };
    EXPECT_EQ(StackCleaner::CleanStack(frames),
              (QStringList{"Function Preferences.readS( string ) as string", "RaceControl::startRace(bool)"}));
    EXPECT_EQ(StackCleaner::CleanStack({QStringLiteral("main"), QStringLiteral("x%y")}), QStringList());
}
