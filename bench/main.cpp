// The record file benchmarks: the library, the floor and the SQLite peer at
// record sizes 38 and 1516 and 1 000, 10 000 and 100 000 records, then a
// summary of medians and ratios.
//
//   bench_bdatos [--dir=D] [--quick] [--keep] [--summary_out=F] [benchmark flags]
//
// --dir: where the books are written (a fresh folder is made inside it and
// removed at the end unless --keep); --quick: up to 10 000 records only;
// --summary_out: the summary table also goes to F, in Markdown.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "common.h"

namespace fs = std::filesystem;

namespace bench {

// The settings live in a function-local static, built on the first call, so every caller shares
// one object whatever the order of initialization. main fills in quick and dir before it registers
// or runs a benchmark; the path helpers below read dir at each call.
Options& options() {
  static Options o;
  return o;
}

// Ends the process through std::exit, so main's removal of the books' folder is not reached. The
// folder then stays until a later run on the same parent finds its process gone.
void Must(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "bench_bdatos: failed: %s\n", what.c_str());
  std::exit(1);
}

namespace {

std::string Stem(int32_t size, int32_t count) {
  return std::to_string(size) + "-" + std::to_string(count);
}

}  // namespace

// Builds the book on first use and hands out the same file afterwards. The name carries size,
// count and order, everything that decides the contents, so existence is enough to reuse it. A
// change written to this path would be seen by every later call with the same arguments.
std::string Book(int32_t size, int32_t count, Order order) {
  const std::string path = options().dir + "/book-" + Stem(size, count) + "-" + OrderName(order);
  if (!fs::exists(path)) WriteBook(path, size, MakeRecords(size, count, order));
  return path;
}

// Cached by name like Book, in a separate file. The name has no order in it because the records
// are always the random ones.
std::string ShortBook(int32_t size, int32_t count) {
  const std::string path = options().dir + "/book-" + Stem(size, count) + "-deleted";
  if (!fs::exists(path))
    WriteBookWithFree(path, size, MakeRecords(size, count, Order::kRandom),
                      RandomFreed(count, 0.10, 77));
  return path;
}

std::string WorkPath(const std::string& name) { return options().dir + "/work-" + name; }

// Publishes the samples as counters. The reporter's summary is built from "p50" alone, so a
// benchmark without samples gets no counter and no place in the table. Sorting a copy leaves the
// samples in the order they were taken.
void Samples::Finish() {
  if (v_.empty()) return;
  std::vector<double> v = v_;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // An even count has no middle sample, so the two around it are averaged: 1, 2, 4, 10 gives (2 +
  // 4) / 2 = 3.
  st_.counters["p50"] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  st_.counters["min"] = v.front();
  st_.counters["max"] = v.back();
}

// Each figure holds from its count up to the next one: 10 000 and 50 000 records both take at10k,
// 999 takes at1k.
int64_t Iterations(int32_t count, int64_t at100k, int64_t at10k, int64_t at1k) {
  return count >= 100000 ? at100k : count >= 10000 ? at10k : at1k;
}

// The name is also the key the summary looks up, as in "ours/LeeReg/S38/N1000"; a change of its
// form must be made in Reporter::Find too. Manual time means fn has to report each iteration's
// time itself. The returned pointer lets the caller chain further settings.
benchmark::internal::Benchmark* Register(const std::string& impl, const std::string& figure,
                                         int32_t size, int32_t count,
                                         void (*fn)(benchmark::State&, int32_t, int32_t)) {
  const std::string name =
      impl + "/" + figure + "/S" + std::to_string(size) + "/N" + std::to_string(count);
  // Captured by value, since the lambda runs long after this call has returned.
  return benchmark::RegisterBenchmark(
             name.c_str(), [fn, size, count](benchmark::State& st) { fn(st, size, count); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

namespace {

// ------------------------------------------------------------ the summary

std::string Human(double s) {
  char buf[32];
  // Takes seconds: 0.00025 is below 1e-3 and prints as "250.0 µs".
  if (s < 1e-6)
    std::snprintf(buf, sizeof buf, "%.0f ns", s * 1e9);
  else if (s < 1e-3)
    std::snprintf(buf, sizeof buf, "%.1f µs", s * 1e6);
  else if (s < 1)
    std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.2f s", s);
  return buf;
}

// Keeps about three significant digits: 3.14159 gives "3.14×", 31.4159 "31.4×" and 314.159 "314×".
std::string Ratio(double r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, r >= 100 ? "%.0f×" : r >= 10 ? "%.1f×" : "%.2f×", r);
  return buf;
}

// One line of the summary, repeated for each size and count measured. The three names are the
// middle part of a benchmark's name; Table puts "ours", "floor" or "sqlite" before them, so the
// same text in all three still means three different benchmarks.
struct Figure {
  const char* label;
  const char* ours;
  const char* floor;   // nullptr: none
  const char* peer;    // nullptr: none
  double floor_limit;  // the target at 100 000 records, as ours/floor; 0: none
  bool under_1ms;      // a single-record operation
  bool ahead_of_peer;  // target: ours/sqlite < 1
};

// A change twice: synced (the library's default) against the floor of a
// durable change and SQLite with synchronous=FULL; unsynced (the mode bulk
// work uses) against the bare transfers and synchronous=NORMAL.
const Figure kFigures[] = {
    {"LeeReg, random position", "LeeReg", "LeeReg", "LeeReg", 0, true, true},
    {"LeeReg vs SQLite by key", "LeeReg", nullptr, "LeeReg.key", 0, false, true},
    {"EscribeReg, random position, synced", "EscribeReg", "EscribeReg.durable", "EscribeReg.full",
     0, true, true},
    {"EscribeReg, random position, unsynced", "EscribeReg.nosync", "EscribeReg", "EscribeReg", 0,
     true, true},
    {"InsReg before the first, synced", "InsReg.front", "IndexMove.front.durable",
     "InsReg.front.full", 0, true, false},
    {"InsReg before the first, unsynced", "InsReg.front.nosync", "IndexMove.front", "InsReg.front",
     0, true, false},
    {"InsReg after the middle, synced", "InsReg.middle", "IndexMove.middle.durable",
     "InsReg.middle.full", 0, true, false},
    {"InsReg after the middle, unsynced", "InsReg.middle.nosync", "IndexMove.middle",
     "InsReg.middle", 0, true, false},
    {"InsReg after the last, synced", "InsReg.end", "InsReg.end.durable", "InsReg.end.full", 0,
     true, false},
    {"InsReg after the last, unsynced", "InsReg.end.nosync", "InsReg.end", "InsReg.end", 0, true,
     false},
    {"DelReg of the first, synced", "DelReg.front", "IndexMove.front.durable", "DelReg.front.full",
     0, true, false},
    {"DelReg of the first, unsynced", "DelReg.front.nosync", "IndexMove.front", "DelReg.front", 0,
     true, false},
    {"DelReg of the last, synced", "DelReg.end", "DelReg.end.durable", "DelReg.end.full", 0, true,
     false},
    {"DelReg of the last, unsynced", "DelReg.end.nosync", "DelReg.end", "DelReg.end", 0, true,
     false},
    {"SortReg, random book, synced", "SortReg.random", nullptr, "SortReg.random.full", 0, false,
     true},
    {"SortReg, random book, unsynced", "SortReg.random.nosync", "SortReg.random", "SortReg.random",
     3, false, true},
    {"SortReg, sorted book, synced", "SortReg.sorted", "SortReg.sorted", nullptr, 3, false, false},
    {"SortReg, reversed book, synced", "SortReg.reversed", "SortReg.reversed", nullptr, 3, false,
     false},
    {"ShortReg after 10 % deleted, synced", "ShortReg", nullptr, nullptr, 0, false, false},
    {"Search scan, every record", "Scan", "Scan", "Scan", 2, false, true},
};

// Prints as the console reporter does while gathering medians on the side, then writes the summary
// once all runs are in.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter(std::string out, OutputOptions opts) : ConsoleReporter(opts), out_(std::move(out)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Aggregates over repetitions are left out, as they would overwrite the measured medians
      // under the same key. With repetitions, the last one stands.
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      auto it = r.counters.find("p50");
      if (it == r.counters.end()) continue;
      // function_name is the registered name alone, without suffixes such as "/manual_time" that
      // the library adds to the full one.
      p50_[r.run_name.function_name] = it->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::string table = Table();
    std::cout << "\n" << table << std::flush;
    if (!out_.empty()) {
      std::ofstream f(out_);
      f << table;
    }
  }

 private:
  std::string out_;
  std::map<std::string, double> p50_;

  // Gives nullptr for a column the figure lacks and for a benchmark that was not run, so filters
  // and --quick simply leave gaps. The pointer leads into p50_ and stays good because nothing is
  // erased from the map.
  const double* Find(const char* impl, const char* figure, int32_t size, int32_t count) const {
    if (!figure) return nullptr;
    const std::string tail = "/S" + std::to_string(size) + "/N" + std::to_string(count);
    auto it = p50_.find(std::string(impl) + "/" + figure + tail);
    if (it == p50_.end()) return nullptr;
    // A floor measured more than one way: the fastest.
    const double* best = &it->second;
    // Variants are looked at only once the plain name has been found. With 4 µs plain, 3 µs for
    // ".each" and 5 µs for ".map", the 3 µs is returned.
    for (const char* way : {".each", ".map"}) {
      auto alt = p50_.find(std::string(impl) + "/" + figure + way + tail);
      if (alt != p50_.end() && alt->second < *best) best = &alt->second;
    }
    return best;
  }

  std::string Table() const {
    std::ostringstream t;
    t << "| figure | S | N | ours (median) | floor | ours/floor | SQLite | ours/SQLite | target "
         "at 100 000 |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const Figure& f : kFigures) {
      for (int32_t size : {38, 1516}) {
        for (int32_t count : {1000, 10000, 100000}) {
          const double* ours = Find("ours", f.ours, size, count);
          // A row needs our own median; a missing floor or peer only blanks its cells.
          if (!ours) continue;
          const double* floor = Find("floor", f.floor, size, count);
          const double* peer = Find("sqlite", f.peer, size, count);
          t << "| " << f.label << " | " << size << " | " << count << " | " << Human(*ours) << " | "
            << (floor ? Human(*floor) : "") << " | " << (floor ? Ratio(*ours / *floor) : "")
            << " | " << (peer ? Human(*peer) : "") << " | " << (peer ? Ratio(*ours / *peer) : "")
            << " | " << Target(f, count, *ours, floor, peer) << " |\n";
        }
      }
    }
    return t.str();
  }

  // Joins up to three verdicts with "; ". A target whose counterpart was not measured is left out
  // rather than counted as missed.
  static std::string Target(const Figure& f, int32_t count, double ours, const double* floor,
                            const double* peer) {
    if (count != 100000) return "";
    std::vector<std::string> parts;
    if (f.under_1ms) {
      parts.push_back(ours < 1e-3 ? "< 1 ms: met"
                                  : "< 1 ms: MISSED (" + Ratio(ours / 1e-3) + " over)");
    }
    if (f.floor_limit > 0 && floor) {
      const double r = ours / *floor;
      std::ostringstream s;
      // Equality meets the limit. A miss is given relative to the limit, not the floor: 12 ms
      // against a 3 ms floor is r = 4, and with a limit of 3 prints "1.33× over".
      s << "≤ " << f.floor_limit << "× floor: "
        << (r <= f.floor_limit ? "met" : "MISSED (" + Ratio(r / f.floor_limit) + " over)");
      parts.push_back(s.str());
    }
    if (f.ahead_of_peer && peer) {
      const double r = ours / *peer;
      // A tie counts as missed, and the plain ratio is printed: 1.5 gives "1.50× its time".
      parts.push_back(r < 1 ? "ahead of SQLite: met"
                            : "ahead of SQLite: MISSED (" + Ratio(r) + " its time)");
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
  }
};

// Folders of earlier runs that ended without cleaning up: their process is
// gone.
void RemoveStale(const fs::path& parent) {
  // With an error code, a folder that cannot be opened yields an empty walk, and a failed removal
  // does not stop the run.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("torvenia-bench-", 0) != 0) continue;
    const std::string pid = name.substr(std::strlen("torvenia-bench-"));
    // Only a purely numeric ending is taken for a process id; a folder renamed to end in other
    // text is left alone.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A live process keeps its folder, so runs can share a parent. Folders left by --keep have the
    // same names, and the next run on that parent removes them.
    if (fs::exists("/proc/" + pid)) continue;
    fs::remove_all(e.path(), ec);
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  std::string parent = "/var/tmp", summary;
  bool keep = false;
  // The program's name stays first, where the library expects it; our own flags are held back
  // because it would report them as unrecognized.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dir=", 0) == 0)
      parent = a.substr(6);
    else if (a == "--quick")
      options().quick = true;
    else if (a == "--keep")
      keep = true;
    else if (a.rfind("--summary_out=", 0) == 0)
      summary = a.substr(14);
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  // Takes out the flags it knows and lowers n, so anything left is an error, caught before any
  // folder is made.
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;

  fs::create_directories(parent);
  RemoveStale(parent);
  // The process id keeps concurrent runs apart and is what RemoveStale reads back from the name.
  options().dir =
      (fs::absolute(parent) / ("torvenia-bench-" + std::to_string(::getpid()))).string();
  fs::create_directories(options().dir);
  std::fprintf(stderr, "books in %s\n", options().dir.c_str());

  for (int32_t size : {38, 1516}) {
    for (int32_t count : {1000, 10000, 100000}) {
      if (options().quick && count > 10000) continue;
      RegisterOurs(size, count);
      RegisterFloor(size, count);
      RegisterPeer(size, count);
    }
  }
  RegisterImport(options().quick ? 10000 : 100000);
  // Colour only on a terminal, so redirected output carries no escape codes.
  Reporter reporter(summary, ::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                     : benchmark::ConsoleReporter::OO_Tabular);
  // Calls Finalize before returning, so the summary is out before the books are removed.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!keep) fs::remove_all(options().dir);
  return 0;
}
