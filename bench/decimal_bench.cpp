// Decimal arithmetic on the shapes totals and reports use: amounts and hours summed over many entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "database/decimal.h"

namespace {

constexpr int ENTRY_COUNT = 100000;

struct Entry {
    std::int64_t seconds;
    std::int64_t rate_cents;
};

std::vector<Entry> make_entries() {
    std::mt19937_64 random(42);
    std::vector<Entry> entries;
    entries.reserve(ENTRY_COUNT);
    for (int i = 0; i < ENTRY_COUNT; ++i)
        entries.push_back({static_cast<std::int64_t>(random() % 36000) + 1,
                           static_cast<std::int64_t>(random() % 30000) + 1});
    return entries;
}

// Sum of seconds * rate / 360000 over all entries, then rounded half-up to cents, as totals do.
void BM_SumOfAmounts(benchmark::State& state) {
    const std::vector<Entry> entries = make_entries();
    const quorvin::Decimal per_hour_cents(360000);
    for (auto _ : state) {
        quorvin::Decimal total;
        for (const Entry& e : entries)
            total += quorvin::Decimal(e.seconds) * quorvin::Decimal(e.rate_cents) / per_hour_cents;
        benchmark::DoNotOptimize(total.quantize(-2, quorvin::Rounding::half_up));
    }
    state.SetItemsProcessed(state.iterations() * ENTRY_COUNT);
    state.counters["ns_per_entry"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ENTRY_COUNT,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SumOfAmounts)->Unit(benchmark::kMillisecond);

// Sum of seconds / 3600 over all entries (report hours added row by row).
void BM_SumOfHours(benchmark::State& state) {
    const std::vector<Entry> entries = make_entries();
    const quorvin::Decimal seconds_per_hour(3600);
    for (auto _ : state) {
        quorvin::Decimal total;
        for (const Entry& e : entries)
            total += quorvin::Decimal(e.seconds) / seconds_per_hour;
        benchmark::DoNotOptimize(total.to_fixed(2));
    }
    state.SetItemsProcessed(state.iterations() * ENTRY_COUNT);
    state.counters["ns_per_entry"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ENTRY_COUNT,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SumOfHours)->Unit(benchmark::kMillisecond);

// One quotient by 3600 on its own.
void BM_QuotientBy3600(benchmark::State& state) {
    const quorvin::Decimal seconds(1818);
    const quorvin::Decimal seconds_per_hour(3600);
    for (auto _ : state)
        benchmark::DoNotOptimize(seconds / seconds_per_hour);
}
BENCHMARK(BM_QuotientBy3600);

}  // namespace
