// Splitting stored result lines into their numbered components, what every analyser takeover does
// before the screen fills: 100,000 R lines through FillResultDetail beside a bare read of the
// same bytes (the floor).
#include "core/Settings.h"
#include "instruments/astm/CASTMResultDetail.h"

#include <benchmark/benchmark.h>

using namespace hemora;

namespace {

constexpr int kLines = 100000;

const std::vector<QString>& storedLines()
{
    static const std::vector<QString> lines = [] {
        std::vector<QString> v;
        v.reserve(kLines);
        for (int i = 0; i < kLines; ++i)
            v.push_back(QStringLiteral("R|%1|^^^ABO^DIAMED|A^++++^-^%2^NEG^ ^POS^A1^-^++^D^CcDee|||N||F||||20240315%3")
                            .arg(i % 9 + 1).arg(i % 4)
                            .arg(i, 6, 10, QLatin1Char('0')));
        return v;
    }();
    return lines;
}

void BM_Floor_ReadLines(benchmark::State& state)
{
    const auto& lines = storedLines();
    for (auto _ : state) {
        qsizetype sum = 0;
        for (const QString& l : lines)
            for (const QChar c : l) sum += c.unicode();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_Floor_ReadLines)->Unit(benchmark::kMillisecond);

void BM_FillResultDetail(benchmark::State& state)
{
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
    const auto& lines = storedLines();
    const CASTMResultDetail splitter;
    for (auto _ : state) {
        int components = 0;
        for (const QString& l : lines) {
            CASTMResultDetails details;
            splitter.FillResultDetail(l, details);
            components += details.Count();
        }
        benchmark::DoNotOptimize(components);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FillResultDetail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
