// The main of the benchmarks that need widgets: one QApplication, on the offscreen platform unless
// told otherwise.
#pragma once

#include <functional>

#include <benchmark/benchmark.h>
#include <QApplication>

namespace quorvin::bench {

// Runs the benchmarks inside the process's QApplication. `before` runs ahead of any timing (data
// built once); `after` runs while the application still exists, so windows go before it does.
inline int run_qt_benchmarks(int argc, char** argv, const std::function<void()>& before = {},
                             const std::function<void()>& after = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (before) before();
    benchmark::RunSpecifiedBenchmarks();
    if (after) after();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quorvin::bench
