// The cost of one registration with ErrDesk, which every instrumented procedure pays on entry,
// beside its floor: making the same line from ready texts and keeping the list at 40.
#include "core/ErrDesk.h"
#include "core/Proc.h"

#include <benchmark/benchmark.h>
#include <deque>

using namespace hemora;

namespace {
const char* const kSignature = "[Module5] Function get_station(db As Database, code As String) As String";

void BM_Floor_LineIntoBoundedList(benchmark::State& state)
{
    std::deque<QString> lines;
    const QString time = QStringLiteral("12:00:00");
    const QString signature = QString::fromUtf8(kSignature);
    for (auto _ : state) {
        lines.push_front(time + QLatin1Char(' ') + signature);
        if (lines.size() > 40) lines.pop_back();
        benchmark::DoNotOptimize(lines.front());
    }
}
BENCHMARK(BM_Floor_LineIntoBoundedList);

void BM_CallStack(benchmark::State& state)
{
    const QString signature = QString::fromUtf8(kSignature);
    for (auto _ : state) ErrDesk::CallStack(signature);
    benchmark::DoNotOptimize(ErrDesk::instance().lines().size());
}
BENCHMARK(BM_CallStack);

void BM_CallStackParam(benchmark::State& state)
{
    const QString name = QStringLiteral("code");
    const QVariant value(QStringLiteral("ST04"));
    for (auto _ : state) ErrDesk::CallStackParam(name, value);
    benchmark::DoNotOptimize(ErrDesk::instance().lines().size());
}
BENCHMARK(BM_CallStackParam);

// A whole entry as procedures write it: signature and two parameters.
void BM_ProcEntry(benchmark::State& state)
{
    const QString code = QStringLiteral("ST04");
    for (auto _ : state) {
        Proc p(kSignature, {{"db", objParam}, {"code", code}});
        benchmark::DoNotOptimize(p.step());
    }
}
BENCHMARK(BM_ProcEntry);
}  // namespace

BENCHMARK_MAIN();
