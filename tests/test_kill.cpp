// A child process changes a book through BDatos as fast as it can and tells
// the parent, through a pipe, each operation it starts and each one that
// returned; the parent kills it with SIGKILL at a random instant, again and
// again. After each kill the book must open, and hold exactly the changes
// acknowledged, with the one in flight wholly there or wholly absent: the
// parent follows the acknowledged operations on the plain algorithms of
// test_bdatos_referencia.h and compares the bytes of the file.
//
// TORVENIA_KILLS sets the number of kills (default 1200).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "test_bdatos.h"
#include "test_bdatos_referencia.h"

using namespace testing_support;
using namespace bdatos_test;

namespace {

int CompareFirstTwo(const void* a, const void* b) { return std::memcmp(a, b, 2); }

enum Op : uint8_t { kOpen, kInsert, kDelete, kRewrite, kSort, kSortRange, kCompact, kReopen };

// One message of the child: an operation about to start, or done.
struct Msg {
  uint32_t seq;
  uint8_t done;
  uint8_t op;
  uint8_t ab;
  uint8_t pad;
  int32_t pos;
  int32_t pos2;
  uint32_t seed;
  int32_t result;
};

Bytes RecordOf(uint32_t seed, int32_t size) {
  std::mt19937 rng(seed);
  Bytes r(static_cast<size_t>(size));
  for (auto& c : r) c = static_cast<uint8_t>(rng());
  r[0] = static_cast<uint8_t>('a' + rng() % 4);  // many equal keys
  return r;
}

// How one child works.
struct Plan {
  int32_t size;
  int32_t target;  // records the workload keeps the book around
  bool sync;
  bool mapped_sorts;
  size_t chunk;
  uint32_t seed;
};

[[noreturn]] void Child(const Plan& p, int out) {
  dos::calls = dos::kSystemCalls;
  BDatosOpciones opciones = BDatosTest::Opciones();
  opciones.sync_changes = p.sync;
  opciones.chunk_bytes = p.chunk;
  if (!p.mapped_sorts) opciones.sort_copy_limit = 0;
  std::mt19937 rng(p.seed);
  auto below = [&](int32_t n) {
    return n <= 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
  };
  uint32_t seq = 0;
  auto say = [&](Msg m) {
    if (::write(out, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(3);
  };
  BDatos db;
  Msg m{};
  m.op = kOpen;
  say(m);
  m.result = db.AbrirReg("k", p.size, opciones);
  m.done = 1;
  say(m);
  if (m.result) _exit(4);
  for (;;) {
    const int32_t n = db.Registros();
    Msg x{};
    x.seq = ++seq;
    const int32_t dice = below(100);
    // Insertions outweigh deletions below the target size, and the reverse.
    const int32_t grow = n < p.target ? 34 : 18;
    if (dice < grow) {
      x.op = kInsert;
      x.pos = below(n + 2) - 1;
      x.ab = static_cast<uint8_t>(below(4) ? 1 : 0);
    } else if (dice < 52) {
      x.op = kDelete;
      x.pos = below(n + 1) - (below(20) == 0 ? 1 : 0);
    } else if (dice < 84) {
      x.op = kRewrite;
      x.pos = below(n);
    } else if (dice < 90) {
      x.op = kSort;
    } else if (dice < 92) {
      x.op = kSortRange;
      x.pos = below(n + 2) - 1;
      x.pos2 = below(n + 2) - 1;
    } else if (dice < 99) {
      x.op = kCompact;
    } else {
      x.op = kReopen;
    }
    x.seed = static_cast<uint32_t>(rng());
    say(x);
    const Bytes r = RecordOf(x.seed, p.size);
    switch (x.op) {
      case kInsert:
        x.result = db.InsReg(r.data(), x.pos, static_cast<char>(x.ab));
        break;
      case kDelete:
        x.result = db.DelReg(x.pos);
        break;
      case kRewrite:
        x.result = db.EscribeReg(r.data(), x.pos);
        break;
      case kSort:
        x.result = db.SortReg(CompareFirstTwo);
        break;
      case kSortRange:
        x.result = db.SortRegi(CompareFirstTwo, x.pos, x.pos2);
        break;
      case kCompact:
        x.result = db.ShortReg();
        break;
      default:
        db.CerrarReg();
        x.result = db.AbrirReg("k", p.size, opciones);
        break;
    }
    x.done = 1;
    say(x);
  }
}

// The book as the acknowledged operations leave it; nullopt while there is
// none yet.
using Book = std::optional<Referencia>;

int Apply(Book& book, const Msg& m, int32_t size) {
  if (m.op == kOpen || m.op == kReopen) {
    if (!book) {
      Referencia fresh;
      fresh.im.size = size;
      book = fresh;
    }
    return 0;
  }
  Referencia& ref = *book;
  const Bytes r = RecordOf(m.seed, size);
  switch (m.op) {
    case kInsert:
      return ref.Insert(r, m.pos, m.ab);
    case kDelete:
      return ref.Delete(m.pos);
    case kRewrite:
      return ref.Write(r, m.pos);
    case kSort:
      return ref.Sort(CompareFirstTwo);
    case kSortRange:
      return ref.SortRange(CompareFirstTwo, m.pos, m.pos2);
    default:
      return ref.Compact();
  }
}

// The book the file holds once BDatos has opened it, read on a copy so that
// the next child still finds whatever the kill left; nullopt when there is
// no book.
std::optional<Bytes> Recovered(int32_t size) {
  namespace fs = std::filesystem;
  if (!fs::exists("k")) return std::nullopt;
  fs::remove("c");
  fs::remove("c.jrn");
  fs::copy_file("k", "c");
  if (fs::exists("k.jrn")) fs::copy_file("k.jrn", "c.jrn");
  BDatos db;
  if (db.AbrirReg("c", size, BDatosTest::Opciones()) != 0) return Bytes{};  // never a book's bytes
  db.CerrarReg();
  return ReadFile("c");
}

class Killed : public BDatosTest {};

TEST_F(Killed, EveryKillLeavesTheAcknowledgedChangesAndTheOneInFlightWholeOrAbsent) {
  const char* env = std::getenv("TORVENIA_KILLS");
  const int kills = env ? std::atoi(env) : 1200;
  std::mt19937 rng(20251222);
  auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(rng() % n); };

  int32_t size = 12;
  Book book;
  int in_flight = 0, found_done = 0, acknowledged = 0, creations = 0;
  int by_op[8] = {};
  const auto start = std::chrono::steady_clock::now();
  for (int kill = 0; kill < kills; ++kill) {
    // Now and then a new book, of small or large records.
    if (kill % 40 == 0) {
      size = (kill / 40) % 3 == 2 ? 1516 : 12;
      std::filesystem::remove("k");
      std::filesystem::remove("k.jrn");
      book.reset();
    }
    Plan plan;
    plan.size = size;
    plan.target = size == 12 ? 600 : 120;
    plan.sync = below(6) == 0;
    plan.mapped_sorts = below(4) != 0;
    plan.chunk = below(3) == 0 ? 512 : size_t{1} << 20;
    plan.seed = static_cast<uint32_t>(rng());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      Child(plan, fds[1]);
    }
    ::close(fds[1]);

    // Messages are read while waiting for the instant of the kill, so that
    // the child never waits on a full pipe.
    std::vector<Msg> msgs;
    Bytes pending;
    bool ended = false;  // the pipe is closed: the child is gone
    auto drain = [&](int timeout_ms) {
      pollfd pf{fds[0], POLLIN, 0};
      if (::poll(&pf, 1, timeout_ms) <= 0) return false;
      uint8_t buf[4096];
      const ssize_t got = ::read(fds[0], buf, sizeof buf);
      if (got <= 0) {
        ended = true;
        return false;
      }
      pending.insert(pending.end(), buf, buf + got);
      size_t k = 0;
      for (; k + sizeof(Msg) <= pending.size(); k += sizeof(Msg)) {
        Msg m;
        std::memcpy(&m, pending.data() + k, sizeof m);
        msgs.push_back(m);
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(k));
      return true;
    };
    // The instant of the kill counts from the child's first word: the
    // start of its opening of the book.
    while (msgs.empty() && !ended) drain(10000);
    // Short delays catch the opening: a creation, or a recovery.
    const auto delay =
        std::chrono::microseconds(!book || below(5) == 0 ? below(1500) : below(8000));
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ended) break;
      drain(static_cast<int>(left.count()));
    }
    if (!ended) std::this_thread::sleep_until(deadline);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself: " << status;
    while (!ended) drain(1000);
    ::close(fds[0]);

    // The acknowledged operations, then the one in flight.
    std::optional<Msg> flying;
    for (const Msg& m : msgs) {
      if (!m.done) {
        flying = m;
        continue;
      }
      ASSERT_TRUE(flying && flying->seq == m.seq && flying->op == m.op);
      flying.reset();
      const int want = Apply(book, m, size);
      ASSERT_EQ(m.result, want) << "kill " << kill << " op " << int(m.op);
      ++acknowledged;
    }
    const std::optional<Bytes> now = Recovered(size);
    const std::optional<Bytes> before = book ? std::optional(book->File()) : std::nullopt;
    if (!flying) {
      ASSERT_EQ(now, before) << "kill " << kill << " between operations";
      continue;
    }
    ++in_flight;
    ++by_op[flying->op];
    Book after = book;
    Apply(after, *flying, size);
    const std::optional<Bytes> done = after ? std::optional(after->File()) : std::nullopt;
    if (flying->op == kOpen && !book) ++creations;
    if (now == done) {
      found_done += now != before;
      book = after;
    } else {
      ASSERT_EQ(now, before) << "kill " << kill << " in op " << int(flying->op)
                             << ": neither before nor after it";
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%d kills in %.1f s: %d acknowledged operations, %d kills during an operation "
      "(%d found done), %d during a creation; in flight by kind: open %d insert %d delete %d "
      "rewrite %d sort %d sort-range %d compact %d reopen %d\n",
      kills, seconds, acknowledged, in_flight, found_done, creations, by_op[kOpen], by_op[kInsert],
      by_op[kDelete], by_op[kRewrite], by_op[kSort], by_op[kSortRange], by_op[kCompact],
      by_op[kReopen]);
  RecordProperty("kills", kills);
  RecordProperty("in_flight", in_flight);
  EXPECT_GT(in_flight, kills / 2);
  for (int op = kInsert; op <= kCompact; ++op) EXPECT_GT(by_op[op], 0) << "operation " << op;
}

}  // namespace
