#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

/// Windows are drawn without a screen unless the command line's environment picks a platform.
inline void drawOffscreenUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

/// Runs the benchmarks the command line selects; call it once the application object exists.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
