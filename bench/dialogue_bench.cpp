// The console dialogue in isolation: the number format and the whole-number
// and real-number reads, on input held in memory.

#include <benchmark/benchmark.h>

#include <string>

#include "dialogue.h"

namespace {

const double formatvalues[] = {0.08, 1234.5, 717.5, 157.5, -51.25, 123456.7, 1e6, 0.333333333, 45, 0, 1021.875};

void benchformat(benchmark::State& state) {
  char buffer[numFormatsize];
  for (auto _ : state)
    for (double value : formatvalues) benchmark::DoNotOptimize(formatreal(value, buffer));
  state.SetItemsProcessed(state.iterations() * int64_t(std::size(formatvalues)));
}
BENCHMARK(benchformat);

// Many answers on many lines, read one after the other.
std::string repeated(const char* answers, int times) {
  std::string input;
  for (int n = 0; n < times; ++n) input += answers;
  return input;
}

// Reads every answer of 2000 copies of a line of six answers.
template <typename Value>
void readall(benchmark::State& state, const char* answers, bool (*read)(Value&, const char*)) {
  const std::string input = repeated(answers, 2000);
  for (auto _ : state) {
    consolememory(input);
    Value value = 0;
    for (int n = 0; n < 2000 * 6; ++n) read(value, nullptr);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * 2000 * 6);
}

void benchwhole(benchmark::State& state) { readall<int16_t>(state, "1001 -3 0x1A 0123 32767\n7\n", readwhole); }
BENCHMARK(benchwhole);

void benchreal(benchmark::State& state) { readall<double>(state, "10 45 40 12.5 42.5\n0.0765\n", readreal); }
BENCHMARK(benchreal);

}  // namespace

BENCHMARK_MAIN();
