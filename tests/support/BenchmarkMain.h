#pragma once

#include <benchmark/benchmark.h>

/// Runs the benchmarks the command line selects; call it once the application object exists.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
