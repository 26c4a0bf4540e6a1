// The window's wiring as the program makes it: every signal a class of this program declares
// reaches a receiver, and every hook of a page or window is set. A page signal that nobody
// receives is a button that does nothing.

#include <QDirIterator>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "WindowFixture.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/FigureCanvas.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/eventControlTree.h"

namespace {

/// Reaches QObject::isSignalConnected, which only subclasses may call.
struct SignalPeek : QObject
{
    using QObject::isSignalConnected;
};

bool hasReceiver(const QObject& object, const QMetaMethod& signal)
{
    constexpr auto connected = &SignalPeek::isSignalConnected;
    return (object.*connected)(signal);
}

/// Qt's own classes are named Q and a capital; none of this program's are.
bool isProjectClass(const QMetaObject& meta)
{
    const char* name = meta.className();
    return !(name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z');
}

/// Signals the program leaves without a receiver, "Class::signal" with the reason.
const QMap<QString, QString> kUnreceivedSignals = {
    {"theme::themeDeleted", "only the theme editor deletes, and it listens to its own working theme"},
};

/// Every project signal of the object and its children with no receiver, as "Class::signal".
QStringList unreceivedSignals(QObject& root)
{
    QList<QObject*> objects = root.findChildren<QObject*>();
    objects.prepend(&root);
    QSet<QString> missing;
    for (const QObject* object : objects) {
        for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
            if (!isProjectClass(*meta)) {
                continue;
            }
            for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
                const QMetaMethod method = meta->method(index);
                if (method.methodType() != QMetaMethod::Signal) {
                    continue;
                }
                const QString name =
                    QLatin1String(meta->className()) + QStringLiteral("::") + QString::fromLatin1(method.name());
                if (!hasReceiver(*object, method) && !kUnreceivedSignals.contains(name)) {
                    missing.insert(name + QStringLiteral(" of ") + object->objectName());
                }
            }
        }
    }
    QStringList sorted(missing.begin(), missing.end());
    sorted.sort();
    return sorted;
}

/// The hooks (std::function members) declared in the window's and pages' headers, as
/// "Class::member"; an alias of std::function counts too.
QSet<QString> declaredHooks()
{
    static const QRegularExpression classLine(QStringLiteral(R"(^class (\w+)\b(?!;))"));
    static const QRegularExpression hookLine(
        QStringLiteral(R"(^\s+(?:std::function<.*>|ColourPicker)\s+(\w+)(?:\s*=.*)?;)"));
    QSet<QString> hooks;
    for (const char* folder : {"src/ui/main", "src/ui/themeeditor"}) {
        QDirIterator headers(
            QStringLiteral(BRENMOOR_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.h")}, QDir::Files);
        while (headers.hasNext()) {
            QFile file(headers.next());
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            QString owner;
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                if (const auto match = classLine.match(line); match.hasMatch()) {
                    owner = match.captured(1);
                } else if (const auto hook = hookLine.match(line); hook.hasMatch()) {
                    hooks.insert(owner + QStringLiteral("::") + hook.captured(1));
                }
            }
        }
    }
    return hooks;
}

} // namespace

class mainWindowWiringTest : public WindowFixture
{
};

TEST_F(mainWindowWiringTest, EveryProjectSignalReachesAReceiver)
{
    mainWindow& w = window();
    // The theme editor is wired as the button opens it.
    QTest::mouseClick(w.generalConfigPage()->PushButton_GC_EditTheme(), Qt::LeftButton);
    ASSERT_FALSE(w.findChildren<QWidget*>(QStringLiteral("themeWindow")).isEmpty());

    EXPECT_EQ(unreceivedSignals(w), QStringList());

    for (QWidget* editor : w.findChildren<QWidget*>(QStringLiteral("themeWindow"))) {
        delete editor;
    }
}

TEST_F(mainWindowWiringTest, EveryHookOfAPageOrWindowIsSet)
{
    mainWindow& w = window();
    eventControlTree& tree = *w.clubEventsPage()->emControlTree1();
    const std::pair<const char*, bool> set[] = {
        {"StatisticsPage::racerListColumnWidths", bool(w.statisticsPage()->racerListColumnWidths)},
        {"eventControlTree::promptInput", bool(tree.promptInput)},
        {"eventControlTree::promptRacers", bool(tree.promptRacers)},
        {"GeneralConfigPage::quitProgram", bool(w.generalConfigPage()->quitProgram)},
        {"FigureCanvas::onMouseOverTrace", bool(w.statisticsPage()->statisticsCanvas()->onMouseOverTrace)},
    };
    // Hooks of objects made later, checked where they are made.
    const QMap<QString, QString> madeLater = {
        {"reassignRacerWindow::onReassigned",
         "set by the statistics page as it opens the window; the reassign test goes through it"},
        {"mainWindow::m_endingHook",
         "set by the start-up as it opens the window; the start-up's test of a start while the program closes goes "
         "through it"},
    };

    QSet<QString> known;
    for (const auto& [name, assigned] : set) {
        EXPECT_TRUE(assigned) << name;
        known.insert(QLatin1String(name));
    }
    for (auto it = madeLater.begin(); it != madeLater.end(); ++it) {
        known.insert(it.key());
    }
    QStringList unknown;
    for (const QString& hook : declaredHooks()) {
        if (!known.contains(hook)) {
            unknown.append(hook);
        }
    }
    unknown.sort();
    EXPECT_EQ(unknown, QStringList()) << "a new hook: set it where its object is made and list it here";
}
