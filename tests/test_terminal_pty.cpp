// The terminal back-end on a pseudo-terminal: a child process runs it and
// reports every key and mouse event it reads; the test plays the terminal,
// sending what the terminfo entry says each key sends.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>
#undef buttons  // a terminfo capability in term.h, a field in pc.h

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "pc/pc.h"
#include "pc/terminal.h"
#include "pc/terminal_screen.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The child: the back-end on the pseudo-terminal, writing 'K' code for a
// key and 'M' buttons column row for a mouse event to `out`. Before it
// reports them, Ctrl-B beeps, Ctrl-D writes DELAY, waits 150 ms and writes
// AFTER over it, Ctrl-W writes every byte 0..255 into the grid, Ctrl-K,
// Ctrl-L and Ctrl-U write BLOCK, HIDDN and UNDER and set that cursor, and
// Ctrl-E ends the program through the fatal error report with code 3.
// With `input` a descriptor, the back-end, once started on the terminal,
// reads that instead of it.
[[noreturn]] void RunChild(const char* slave, const char* term, const char* locale, int out,
                           int input) {
  setsid();
  int fd = open(slave, O_RDWR);  // becomes the controlling terminal
  if (fd < 0) _exit(90);
  dup2(fd, 0);
  dup2(fd, 1);
  if (fd > 1) close(fd);
  setenv("TERM", term, 1);
  setenv("LC_ALL", locale, 1);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  pc::terminal::start();
  if (input >= 0) {
    if (dup2(input, STDIN_FILENO) < 0) _exit(92);
    close(input);
  }
  for (;;) {
    pc::wait_input();
    uint8_t rec[4];
    if (pc::key_waiting()) {
      rec[0] = 'K';
      rec[1] = static_cast<uint8_t>(pc::getch());
      rec[2] = rec[3] = 0;
      if (rec[1] == 2) pc::beep();
      if (rec[1] == 4) {
        pc::gotoxy(1, 1);
        pc::cputs("DELAY");
        pc::delay(150);
        pc::gotoxy(1, 1);
        pc::cputs("AFTER");
      }
      const std::pair<int, std::pair<const char*, pc::Cursor>> shapes[] = {
          {11, {"BLOCK", pc::Cursor::Block}},
          {12, {"HIDDN", pc::Cursor::Hidden}},
          {21, {"UNDER", pc::Cursor::Underline}}};
      for (const auto& [code, shape] : shapes) {
        if (rec[1] != code) continue;
        pc::gotoxy(1, 1);
        pc::cputs(shape.first);
        pc::set_cursor(shape.second);
      }
      if (rec[1] == 23) {
        pc::gotoxy(1, 1);
        for (int b = 0; b < 256; ++b) pc::putch_glyph(static_cast<uint8_t>(b));
      }
    } else {
      pc::MouseState m = pc::mouse_read();
      rec[0] = 'M';
      rec[1] = static_cast<uint8_t>(m.buttons);
      rec[2] = static_cast<uint8_t>(m.col);
      rec[3] = static_cast<uint8_t>(m.row);
    }
    if (write(out, rec, 4) != 4) _exit(91);
    if (rec[0] == 'K' && rec[1] == 5) Error(3);
  }
}

class OnPty {
 public:
  explicit OnPty(const char* term, const char* locale = "C.UTF-8", int input = -1,
                 unsigned short rows = 25, unsigned short cols = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ioctl(master_, TIOCSWINSZ, &ws);
    int p[2];
    if (pipe(p) != 0) return;
    std::string slave = ptsname(master_);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      close(master_);
      RunChild(slave.c_str(), term, locale, p[1], input);
    }
    close(p[1]);
    pid_ = pid;
    codes_ = p[0];
  }
  ~OnPty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (codes_ >= 0) close(codes_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The window's new size, which the child is signalled.
  void Resize(unsigned short rows, unsigned short cols) {
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  }

  void Send(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), (ssize_t)s.size());
  }

  // Reads n records, taking what the child writes to the terminal meanwhile;
  // fewer if the deadline passes.
  Bytes Read(std::size_t n, int timeout_ms = 10000) {
    Bytes got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.size() < n * 4) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0) break;
      pollfd fds[2] = {{codes_, POLLIN, 0}, {master_, POLLIN, 0}};
      if (poll(fds, 2, left) <= 0) continue;
      uint8_t buf[4096];
      if (fds[1].revents & POLLIN) {
        ssize_t k = read(master_, buf, sizeof buf);
        if (k > 0) output_.append(reinterpret_cast<char*>(buf), k);
      }
      if (fds[0].revents & POLLIN) {
        ssize_t k = read(codes_, buf, n * 4 - got.size());
        if (k <= 0) break;
        got.insert(got.end(), buf, buf + k);
      }
      if (fds[0].revents & POLLHUP && !(fds[0].revents & POLLIN)) break;
    }
    return got;
  }

  // Takes what the child writes to the terminal until `text` shows after
  // position `from`; whether it did before the deadline.
  bool WaitOutput(const std::string& text, std::size_t from, int timeout_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd fd = {master_, POLLIN, 0};
      char buf[4096];
      if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN)) {
        ssize_t k = read(master_, buf, sizeof buf);
        if (k > 0) output_.append(buf, k);
      }
    }
    return true;
  }

  // Signals the child (unless sig is 0) and waits for it to end, taking its
  // last output; its exit status.
  int End(int sig) {
    if (sig != 0) kill(pid_, sig);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      pollfd fd = {master_, POLLIN, 0};
      char buf[4096];
      if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN)) {
        ssize_t k = read(master_, buf, sizeof buf);
        if (k > 0) output_.append(buf, k);
      }
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        ssize_t k;
        while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) &&
               (k = read(master_, buf, sizeof buf)) > 0)
          output_.append(buf, k);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -2;
  }

  const std::string& output() const { return output_; }

 private:
  int master_ = -1, codes_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

Bytes Keys(std::initializer_list<int> codes) {
  Bytes b;
  for (int c : codes) b.insert(b.end(), {'K', static_cast<uint8_t>(c), 0, 0});
  return b;
}

// What the terminfo entry `term` says a capability sends, "" if nothing.
std::string Cap(const char* term, const char* name) {
  int err = 0;
  if (setupterm(const_cast<char*>(term), -1, &err) != OK) return "";
  char* s = tigetstr(name);
  std::string r = (s == nullptr || s == reinterpret_cast<char*>(-1)) ? "" : s;
  del_curterm(cur_term);
  return r;
}

struct KeyCase {
  const char* cap;  // a terminfo key, or nullptr for the raw bytes
  const char* raw;
  std::vector<int> codes;
};

const KeyCase kKeys[] = {
    {"kcuu1", nullptr, {0, 72}},
    {"kcud1", nullptr, {0, 80}},
    {"kcub1", nullptr, {0, 75}},
    {"kcuf1", nullptr, {0, 77}},
    {"khome", nullptr, {0, 71}},
    {"kend", nullptr, {0, 79}},
    {"kpp", nullptr, {0, 73}},
    {"knp", nullptr, {0, 81}},
    {"kich1", nullptr, {0, 82}},
    {"kdch1", nullptr, {0, 83}},
    {"kcbt", nullptr, {0, 15}},
    {"kf1", nullptr, {0, 59}},
    {"kf10", nullptr, {0, 68}},
    {"kf11", nullptr, {0, 133}},
    {"kf12", nullptr, {0, 134}},
    {"kf49", nullptr, {0, 104}},
    {"kf58", nullptr, {0, 113}},
    {"kbs", nullptr, {8}},
    {nullptr, "\x7f", {8}},
    {nullptr, "\x08", {8}},
    {nullptr, "\r", {13}},
    {nullptr, "\n", {13}},
    {nullptr, "\x06", {6}},
    {nullptr, "\x1bm", {0, 50}},
    {nullptr,
     "\x1b"
     "E",
     {0, 18}},
    {nullptr, "\x1b", {27}},
    {nullptr, "\xc3\xb1", {164}},
    {nullptr, "\xc2\xbf", {168}},
    {nullptr,
     "\xe2\x82\xac"
     "x",
     {'x'}},
    {nullptr, "g", {'g'}},
};

class TerminalOnPty : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalOnPty, KeysArriveAsPcCodes) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  for (const KeyCase& k : kKeys) {
    std::string seq = k.cap ? Cap(term, k.cap) : k.raw;
    if (seq.empty()) continue;  // this terminal has no such key
    pty.Send(seq);
    Bytes want;
    for (int c : k.codes) want.insert(want.end(), {'K', static_cast<uint8_t>(c), 0, 0});
    EXPECT_EQ(pty.Read(k.codes.size()), want) << term << " " << (k.cap ? k.cap : k.raw);
  }
  EXPECT_EQ(pty.End(SIGTERM), 128 + SIGTERM);
}

TEST_P(TerminalOnPty, MouseButtonsArriveWithTheirCells) {
  const char* term = GetParam();
  std::string kmous = Cap(term, "kmous");
  if (kmous.empty()) GTEST_SKIP() << term << " reports no mouse";
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  auto report = [&](int b, int col, int row, bool release) {
    if (kmous == "\x1b[<")  // SGR reports
      return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col + 1) + ";" +
             std::to_string(row + 1) + (release ? "m" : "M");
    std::string s = "\x1b[M";  // X10 reports
    s += static_cast<char>(32 + (release ? 3 : b));
    s += static_cast<char>(33 + col);
    s += static_cast<char>(33 + row);
    return s;
  };
  pty.Send(report(0, 32, 17, false));
  EXPECT_EQ(pty.Read(1), (Bytes{'M', 1, 32, 17}));
  pty.Send(report(0, 40, 18, true));
  EXPECT_EQ(pty.Read(1), (Bytes{'M', 0, 40, 18}));
  pty.Send(report(2, 0, 0, false));
  EXPECT_EQ(pty.Read(1), (Bytes{'M', 2, 0, 0}));
  pty.Send(report(2, 79, 24, true));
  EXPECT_EQ(pty.Read(1), (Bytes{'M', 0, 79, 24}));
  pty.Send("k");  // keys and clicks keep their order
  EXPECT_EQ(pty.Read(1), Keys({'k'}));
  // A quick click read in one piece, as a slow link delivers it: the press
  // is not lost behind its release.
  for (int b : {0, 2}) {
    pty.Send(report(b, 35, 17, false) + report(b, 35, 17, true));
    Bytes want{'M', static_cast<uint8_t>(b == 0 ? 1 : 2), 35, 17, 'M', 0, 35, 17};
    EXPECT_EQ(pty.Read(2), want) << term << " button " << b;
  }
}

TEST_P(TerminalOnPty, EndsOnSignalsGivingTheTerminalBack) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  std::string rmcup = Cap(term, "rmcup");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    OnPty pty(term);
    ASSERT_TRUE(pty.ok());
    pty.Send("x");
    ASSERT_EQ(pty.Read(1), Keys({'x'}));  // running and waiting
    std::size_t before = pty.output().size();
    EXPECT_EQ(pty.End(sig), 128 + sig) << term << " signal " << sig;
    if (!rmcup.empty()) {
      EXPECT_NE(pty.output().find(rmcup, before), std::string::npos) << term << " " << sig;
    }
  }
}

TEST_P(TerminalOnPty, BellGoesOutAtOnceAndDelayWaits) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  pty.Send("x");
  ASSERT_EQ(pty.Read(1), Keys({'x'}));
  std::size_t before = pty.output().size();
  pty.Send("\x02");
  ASSERT_EQ(pty.Read(1), Keys({2}));
  EXPECT_TRUE(pty.WaitOutput(Cap(term, "bel"), before));

  before = pty.output().size();
  auto t0 = std::chrono::steady_clock::now();
  pty.Send("\x04");
  ASSERT_EQ(pty.Read(1), Keys({4}));
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  // What was drawn before the delay was shown during it.
  ASSERT_TRUE(pty.WaitOutput("AFTER", before));
  std::size_t delay = pty.output().find("DELAY", before);
  EXPECT_NE(delay, std::string::npos);
  EXPECT_LT(delay, pty.output().find("AFTER", before));
}

TEST_P(TerminalOnPty, FatalErrorReportStaysReadableAfterTheTerminalIsGivenBack) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  pty.Send("x");
  ASSERT_EQ(pty.Read(1), Keys({'x'}));
  pty.Send("\x05");
  ASSERT_EQ(pty.Read(1), Keys({5}));
  EXPECT_EQ(pty.End(0), 3);
  std::string rmcup = Cap(term, "rmcup");
  std::size_t from = rmcup.empty() ? 0 : pty.output().rfind(rmcup);
  ASSERT_NE(from, std::string::npos) << term;
  std::size_t first = pty.output().find("Se produjo un codigo de error 3", from);
  EXPECT_NE(first, std::string::npos) << term;
  EXPECT_NE(pty.output().find("Error leyendo", first), std::string::npos) << term;
}

// The start of a mouse report in the terminal's form, cut short: the button
// byte of an X10 report, the first parameters of an SGR one.
std::string CutShortReport(const std::string& kmous) {
  return kmous + (kmous == "\x1b[<" ? "0;1" : "!");
}

// The input, standing in for the terminal's, ends inside a mouse report
// before the back-end reads it: the program ends as on a closed terminal.
TEST_P(TerminalOnPty, InputEndedInsideAMouseReportEndsTheProgram) {
  const char* term = GetParam();
  const std::string kmous = Cap(term, "kmous");
  if (kmous.empty()) GTEST_SKIP() << term << " reports no mouse";
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const std::string cut = CutShortReport(kmous);
  ASSERT_EQ(write(in[1], cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
  close(in[1]);
  OnPty pty(term, "C.UTF-8", in[0]);
  close(in[0]);
  ASSERT_TRUE(pty.ok());
  EXPECT_EQ(pty.End(0), 128 + SIGHUP) << term;
}

// Whether process `pid` waits in a read of its standard input.
bool ReadsItsInput(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
  if (!f) return false;
  char buf[64] = {};
  const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  return got && std::string(buf).starts_with(std::to_string(SYS_read) + " 0x0 ");
}

// The terminal hangs up while curses reads the rest of a mouse report: its
// input ends and the hang-up signal comes. The program ends.
TEST_P(TerminalOnPty, HangUpInsideAMouseReportEndsTheProgram) {
  const char* term = GetParam();
  const std::string kmous = Cap(term, "kmous");
  if (kmous.empty()) GTEST_SKIP() << term << " reports no mouse";
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  OnPty pty(term, "C.UTF-8", in[0]);
  close(in[0]);
  ASSERT_TRUE(pty.ok());
  const std::string cut = CutShortReport(kmous);
  ASSERT_EQ(write(in[1], cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ReadsItsInput(pty.pid()) && std::chrono::steady_clock::now() < end) {
    pollfd none{};
    poll(&none, 0, 5);
  }
  ASSERT_TRUE(ReadsItsInput(pty.pid())) << term << ": curses never waited for the report";
  close(in[1]);
  EXPECT_EQ(pty.End(SIGHUP), 128 + SIGHUP) << term;
}

// Every byte of the grid goes out as a printable glyph: none reaches the
// terminal as a control character.
TEST_P(TerminalOnPty, GridBytesNeverReachTheTerminalAsControls) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  pty.Send("x");
  ASSERT_EQ(pty.Read(1), Keys({'x'}));
  std::size_t before = pty.output().size();
  pty.Send("\x17y");  // Ctrl-W fills the grid; the wait for y shows it
  ASSERT_EQ(pty.Read(2), Keys({23, 'y'}));
  // Bytes 1..31, then the last of the 256 (255 shows as a no-break space).
  const std::string low =
      "\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B"
      "\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F"
      "\u2194\u25B2\u25BC";
  ASSERT_TRUE(pty.WaitOutput(low, before)) << term;
  ASSERT_TRUE(pty.WaitOutput("\u25A0\u00A0", before)) << term;
  std::string out = pty.output().substr(before);
  for (unsigned char c : out) {
    bool control = (c >= 0x01 && c <= 0x07) || c == 0x0B || c == 0x0C || (c >= 0x10 && c <= 0x1A) ||
                   (c >= 0x1C && c <= 0x1F) || c == 0x7F;
    EXPECT_FALSE(control) << term << ": control byte " << int(c) << " sent";
  }
}

// Whether a terminal shows its cursor after `out`, as the DEC private mode
// 25 (set ESC [ ? ... 25 ... h, reset ... l) leaves it; shown at the start.
bool CursorShownAfter(const std::string& out) {
  bool shown = true;
  for (std::size_t at = out.find("\x1b[?"); at != std::string::npos;
       at = out.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < out.size() &&
           (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
      ++end;
    if (end == out.size() || (out[end] != 'h' && out[end] != 'l')) continue;
    const std::string params = ";" + out.substr(at + 3, end - at - 3) + ";";
    if (params.find(";25;") != std::string::npos) shown = out[end] == 'h';
  }
  return shown;
}

// The cursor is shown while a field is open (the block where the terminal
// has one, through its very visible sequence), hidden again after, shown
// as the normal cursor between: from each shape to each other one.
TEST_P(TerminalOnPty, CursorIsShownInAFieldAndHiddenAfter) {
  const char* term = GetParam();
  if (Cap(term, "civis").empty()) GTEST_SKIP() << term << " cannot hide its cursor";
  const std::string cvvis = Cap(term, "cvvis");
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  struct Step {
    int key;
    const char* marker;
    bool shown;
  };
  const Step steps[] = {{12, "HIDDN", false}, {11, "BLOCK", true}, {12, "HIDDN", false},
                        {21, "UNDER", true},  {11, "BLOCK", true}, {21, "UNDER", true},
                        {12, "HIDDN", false}, {21, "UNDER", true}, {12, "HIDDN", false},
                        {11, "BLOCK", true}};
  for (const Step& step : steps) {
    const std::size_t before = pty.output().size();
    pty.Send(std::string(1, static_cast<char>(step.key)));
    ASSERT_EQ(pty.Read(1), Keys({step.key})) << term;
    // The cursor is set before the grid is drawn: the marker ends its output.
    ASSERT_TRUE(pty.WaitOutput(step.marker, before)) << term << " " << step.marker;
    const std::string out = pty.output().substr(0, pty.output().find(step.marker, before));
    EXPECT_EQ(CursorShownAfter(out), step.shown) << term << " after " << step.marker;
    if (step.key == 11 && !cvvis.empty()) {
      EXPECT_NE(out.find(cvvis, before), std::string::npos) << term << ": no block";
    }
  }
  EXPECT_EQ(pty.End(SIGTERM), 128 + SIGTERM);
}

// In the C locale the locale cannot decode what is typed: UTF-8 and
// Latin-1 letters alike arrive as their code page 437 bytes, and keys work
// as ever.
TEST_P(TerminalOnPty, WithoutUtf8TypedLettersArriveAsPcCodes) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  OnPty pty(term, "C");
  ASSERT_TRUE(pty.ok());
  const std::pair<std::string, Bytes> cases[] = {
      {"\xc3\xb1", Keys({0xA4})},                // ñ from a UTF-8 terminal
      {"\xf1", Keys({0xA4})},                    // ñ from a Latin-1 terminal
      {"\xc2\xbf\xc3\x9c", Keys({0xA8, 0x9A})},  // ¿Ü
      {"\xd1x", Keys({0xA5, 'x'})},              // Ñ in Latin-1, then a letter
      {Cap(term, "kcuu1"), Keys({0, 72})},
      {"\x1bm", Keys({0, 50})},
      {"\xe2\x82\xacg", Keys({'g'})},  // € has no byte
  };
  for (const auto& [typed, want] : cases) {
    pty.Send(typed);
    EXPECT_EQ(pty.Read(want.size() / 4), want) << term;
  }
  EXPECT_EQ(pty.End(SIGTERM), 128 + SIGTERM);
}

// In the C locale nothing but ASCII goes out: letters as their plain
// letters, frames through the terminal's line-drawing set.
TEST_P(TerminalOnPty, WithoutUtf8GridBytesGoOutAsAsciiAndLineDrawing) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  OnPty pty(term, "C");
  ASSERT_TRUE(pty.ok());
  pty.Send("x");
  ASSERT_EQ(pty.Read(1), Keys({'x'}));
  std::size_t before = pty.output().size();
  pty.Send("\x17y");
  ASSERT_EQ(pty.Read(2), Keys({23, 'y'}));
  // Row 3 holds bytes 160..239: the Spanish letters and signs, then the
  // shades and the box-drawing characters; row 4 ends with the last signs.
  ASSERT_TRUE(pty.WaitOutput("aiounNao?--24!<>", before)) << term;
  ASSERT_TRUE(pty.WaitOutput("()/~", before)) << term;
  std::string out = pty.output().substr(before);
  for (unsigned char c : out) EXPECT_LT(c, 0x80) << term << ": a byte of " << int(c) << " sent";
  std::string smacs = Cap(term, "smacs"), acsc = Cap(term, "acsc");
  ASSERT_FALSE(smacs.empty() || acsc.empty()) << term;
  // The shades and the lines 0xB0..0xDA, each as the character the
  // terminal's acsc gives for its line-drawing letter, after smacs.
  std::string drawing;
  for (int b = 0xB0; b <= 0xDA; ++b) {
    char acs = pc::terminal::AcsGlyph(static_cast<uint8_t>(b));
    std::size_t at = 0;
    while (at + 1 < acsc.size() && acsc[at] != acs) at += 2;
    ASSERT_LT(at + 1, acsc.size()) << term << " has no line-drawing " << acs;
    drawing += acsc[at + 1];
  }
  std::size_t letters = out.find("aiounNao?--24!<>");
  std::size_t drawn = out.find(drawing, letters);
  ASSERT_NE(drawn, std::string::npos) << term << ": " << out;
  EXPECT_NE(out.substr(letters, drawn - letters).find(smacs), std::string::npos) << term;
}

// Whether the output holds a window-size request, CSI 8;rows;cols t.
bool AsksToGrow(const std::string& out) {
  static const std::regex request("\x1b\\[8;[0-9]+;[0-9]+t");
  return std::regex_search(out, request);
}

TEST_P(TerminalOnPty, AWindowTooSmallIsAskedToGrowOnceThenShowsTheNotice) {
  const char* term = GetParam();
  if (Cap(term, "kcuu1").empty()) GTEST_SKIP() << "no terminfo entry for " << term;
  struct Caso {
    unsigned short rows, cols;
    const char* pide;  // the request, or nullptr for none
  };
  const Caso casos[] = {
      {24, 80, "\x1b[8;25;80t"}, {20, 100, "\x1b[8;25;100t"}, {30, 70, "\x1b[8;30;80t"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    OnPty pty(term, "C.UTF-8", -1, c.rows, c.cols);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(pty.WaitOutput("demasiado", 0)) << pty.output();
    const std::size_t pide = pty.output().find(c.pide);
    ASSERT_NE(pide, std::string::npos) << pty.output();
    EXPECT_LT(pide, pty.output().find("demasiado"));
    ASSERT_TRUE(pty.WaitOutput("Agrande la ventana", 0)) << pty.output();
    // Shrunk further by the user: the notice follows, the request is not repeated.
    const std::size_t antes = pty.output().size();
    pty.Resize(static_cast<unsigned short>(c.rows - 1), c.cols);
    ASSERT_TRUE(pty.WaitOutput(" \u00d7 " + std::to_string(c.rows - 1), antes)) << pty.output();
    EXPECT_FALSE(AsksToGrow(pty.output().substr(pide + 1))) << "asked twice";
  }
  // A window that holds the grid is never asked.
  OnPty pty(term);
  ASSERT_TRUE(pty.ok());
  pty.Send("x");
  ASSERT_EQ(pty.Read(1), Keys({'x'}));
  EXPECT_FALSE(AsksToGrow(pty.output()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalOnPty,
                         ::testing::Values("tmux-256color", "xterm-256color", "screen-256color",
                                           "screen", "linux", "vt100"),
                         [](const auto& param_info) {
                           std::string n = param_info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
