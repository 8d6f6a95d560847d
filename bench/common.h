// What the three sets of benchmarks share: the books on disk, the samples
// every benchmark keeps, and the names the summary matches.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "books.h"

namespace bench {

struct Options {
  std::string dir;  // where the books are written, on disk
  bool quick = false;
};
Options& options();

// The pristine books, written on first use and kept for the whole run.
std::string Book(int32_t size, int32_t count, Order order);
// The random book after 10 % of its records were deleted at random.
std::string ShortBook(int32_t size, int32_t count);
// A scratch path for books a benchmark changes.
std::string WorkPath(const std::string& name);

// Ends the run on a failure that would make the figures meaningless.
void Must(bool ok, const std::string& what);

// Times one operation per iteration and reports the median as counter p50
// (seconds); the benchmark's own time is the mean.
class Samples {
 public:
  explicit Samples(benchmark::State& st) : st_(st) {}
  template <class F>
  void Time(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    st_.SetIterationTime(s);
    v_.push_back(s);
  }
  void Finish();

 private:
  benchmark::State& st_;
  std::vector<double> v_;
};

// Fixed iteration counts for the operations whose one run takes long.
int64_t Iterations(int32_t count, int64_t at100k, int64_t at10k, int64_t at1k);

// A benchmark named "<impl>/<figure>/S<size>/N<count>".
benchmark::internal::Benchmark* Register(const std::string& impl, const std::string& figure,
                                         int32_t size, int32_t count,
                                         void (*fn)(benchmark::State&, int32_t, int32_t));

void RegisterOurs(int32_t size, int32_t count);
void RegisterFloor(int32_t size, int32_t count);
void RegisterPeer(int32_t size, int32_t count);
// bdatos import of `count` CSV rows into each book.
void RegisterImport(int32_t count);

// The prefix the search scans look for: no generated key has it.
constexpr const char* kAbsentPrefix = "zzzzzzzzzz";

}  // namespace bench
