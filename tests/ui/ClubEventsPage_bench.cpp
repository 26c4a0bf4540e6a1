#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "WindowFixture.h"
#include "events/eventManager.h"
#include "ui/main/ClubEventsPage.h"

namespace {

/// Adding a class with the most qualifier rounds the editor takes (9999), as a director does
/// it: the rounds typed into the field, Add Class clicked and the prompt answered. Each pass
/// adds a class of its own name to the same event.
void BM_AddClassWithMostRounds(benchmark::State& state, TestProgram& program)
{
    mainWindow* window = mainWindow::instance();
    window->PagePanel1()->setValue(mainWindow::kClubEventsPage);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    eventEditControl& editor = *window->clubEventsPage()->eventEditControl1();
    eventControlTree& tree = *window->clubEventsPage()->emControlTree1();
    QLineEdit* name = editor.PopupMenu_EM_Events()->lineEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClicks(name, "Marathon");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    TextField& rounds = *editor.EditField_EM_qRounds();
    rounds.setFocus();
    rounds.selectAll();
    QTest::keyClicks(&rounds, "9999");
    int added = 0;
    for (auto _ : state) {
        program.notes.promptAnswers = {{true, QStringLiteral("Class %1").arg(++added)}};
        QTest::mouseClick(tree.PushButton1(), Qt::LeftButton);
    }
    const auto stored = G_Database->sqlSelect(QStringLiteral("SELECT count(*) FROM event_items WHERE type = ?;"),
                                              {int(eventManager::kRound)});
    state.counters["rounds"] = stored ? stored->idxField(1).int64Value() / std::max(1, added) : 0;
    delete window;
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    TestProgram program;
    benchmark::RegisterBenchmark("BM_AddClassWithMostRounds", BM_AddClassWithMostRounds, std::ref(program))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return runBenchmarks(argc, argv);
}
