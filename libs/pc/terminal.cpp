// The back-end on a real terminal. ncursesw draws the grid and decodes the
// keys and the mouse; every wait blocks in poll() on the terminal and on a
// pipe that the signal handlers write to.
#include "pc/terminal.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "pc/backend.h"
#include "terminal_keys.h"
#include "terminal_screen.h"

namespace pc::terminal {
namespace {

constexpr int kSignals[] = {SIGWINCH, SIGTERM, SIGHUP, SIGINT};

int g_wake[2] = {-1, -1};  // the self-pipe: one byte per signal
// A descriptor every read of which fails: the input once the terminal has
// hung up.
int g_dead = -1;

void OnSignal(int sig) {
  int saved = errno;
  // A hang-up ends the program at its next wait. Until then the input reads
  // as failed rather than as an end of file: curses, should it be reading
  // the rest of a mouse report cut short, retries an end of file for ever
  // but gives up on a failure.
  if (sig == SIGHUP && g_dead >= 0) dup2(g_dead, STDIN_FILENO);
  unsigned char b = static_cast<unsigned char>(sig);
  // A full pipe already holds bytes that wake the program; a lost one
  // changes nothing.
  ssize_t n = write(g_wake[1], &b, 1);
  (void)n;
  errno = saved;
}

// Whether the input has ended, as a closed terminal (or any stream that was
// closed) shows it: hung up, or readable with nothing to read.
bool InputEnded(short revents) {
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  int waiting = 0;
  return (revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

// Ends the program as a closed terminal does, when the input has ended. It
// is asked before curses reads: curses reads a mouse report to its end, and
// an input that has ended would keep it there for ever.
void EndIfInputEnded() {
  pollfd fd = {STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0 && InputEnded(fd.revents)) std::exit(128 + SIGHUP);
}

class TerminalBackend : public Backend {
 public:
  bool active = false;
  bool utf8 = true;
  bool raw_bytes = false;  // the locale cannot decode bytes from 0x80 up (C, POSIX)
  Palette palette = Palette::Mono;
  bool mouse = false;
  bool alternate_screen = false;

  void Init();
  void Restore();

  void fetch(bool block) override;
  void present() override;
  void bell() override { ::beep(); }
  void sleep_ms(int ms) override;
  Date today() override;
  bool has_mouse() override { return mouse; }
  void show_pointer(bool) override {}  // the terminal draws its own pointer

 private:
  KeyDecoder keys_;
  ByteDecoder bytes_;
  std::deque<std::pair<bool, int>> inputs_;  // decoded, not yet taken
  int buttons_ = 0;
  Cell shown_[kRows * kCols];
  bool redraw_ = true;  // everything must be drawn again
  bool small_ = false;  // the window cannot hold the grid
  int rows_ = 0, cols_ = 0;
  int cursor_ = -1;        // what curs_set was last given
  chtype line_[256] = {};  // without UTF-8: each byte's line-drawing character, or 0

  void Resize();
  void AskToGrow();
  void FindLineDrawing();
  // The next input as wget_wch gives it, false when none is waiting. Where
  // the locale cannot decode the bytes, they are read raw and decoded here.
  bool Next(bool& fkey, int& code);
  int Drain();  // the number of events queued
  void HandleSignals(bool& resized);
  void DrawCell(int i, const Cell& c);
  void ShowNotice();
  void SetCursor(int visibility);
};

TerminalBackend g_term;

void TerminalBackend::Init() {
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw_bytes = !utf8 && btowc(0xF1) == WEOF;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  // Long enough that an escape sequence split by a busy machine or a slow
  // link is still read whole; short enough that a lone Esc feels instant.
  set_escdelay(100);

  if (has_colors() && start_color() == OK) palette = PaletteFor(COLORS, COLOR_PAIRS);
  for (int p = 1; p <= PairCount(palette); ++p) {
    int fg, bg;
    PairColors(palette, p, fg, bg);
    init_pair(static_cast<short>(p), static_cast<short>(fg), static_cast<short>(bg));
  }

  mmask_t want = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED;
  mouse = mousemask(want, nullptr) != 0 && ::has_mouse();
  mouseinterval(0);

  FindLineDrawing();

  const char* smcup = tigetstr("smcup");
  alternate_screen = smcup != nullptr && smcup != reinterpret_cast<char*>(-1) && *smcup != '\0';
  Resize();
  if (small_) AskToGrow();
}

// Asks the terminal to grow to hold the grid, keeping any larger side: the
// window-size request (CSI 8;rows;cols t) that xterm and the terminals like
// it honour; the others ignore it. Asked once, at start: a window the user
// shrinks later is theirs. When the terminal grows it signals the new size;
// until then the notice says how to get the room.
void TerminalBackend::AskToGrow() {
  char request[32];
  const int n = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", std::max(rows_, kRows),
                              std::max(cols_, kCols));
  // A terminal that does not take the request is simply not asked.
  if (n > 0 && std::fwrite(request, 1, static_cast<size_t>(n), stdout) == static_cast<size_t>(n))
    (void)std::fflush(stdout);
}

// Gives the terminal back. The last screen is printed again on the normal
// screen, since the alternate one that curses drew on goes away. The program
// is ending: a terminal that no longer takes the output is told nothing.
void TerminalBackend::Restore() {
  if (!active) return;
  present();
  active = false;
  endwin();
  if (alternate_screen) {
    auto cap = [](const char* name) -> const char* {
      const char* s = tigetstr(name);
      return s == reinterpret_cast<char*>(-1) ? nullptr : s;
    };
    LineSet set = MakeLineSet(cap("enacs"), cap("smacs"), cap("rmacs"), cap("acsc"));
    std::string text = FinalScreen(grid(), palette, utf8, &set);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
}

// What the terminal's line-drawing set (terminfo acsc) has for each byte;
// curses marks the characters it really has with A_ALTCHARSET and leaves
// its own ASCII guesses for the others, which AsciiGlyph replaces.
void TerminalBackend::FindLineDrawing() {
  if (utf8) return;
  for (int b = 0; b < 256; ++b) {
    unsigned char acs = static_cast<unsigned char>(AcsGlyph(static_cast<uint8_t>(b)));
    if (acs != 0 && (acs_map[acs] & A_ALTCHARSET)) line_[b] = acs_map[acs];
  }
}

void TerminalBackend::Resize() {
  winsize ws{};
  int rows = LINES, cols = COLS;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != LINES || cols != COLS) resize_term(rows, cols);
  rows_ = rows;
  cols_ = cols;
  small_ = rows < kRows || cols < kCols;
  redraw_ = true;
}

void TerminalBackend::HandleSignals(bool& resized) {
  unsigned char buf[64];
  ssize_t n;
  while ((n = read(g_wake[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == SIGWINCH)
        resized = true;
      else
        std::exit(128 + buf[i]);  // atexit gives the terminal back
    }
  }
}

bool TerminalBackend::Next(bool& fkey, int& code) {
  if (!raw_bytes) {
    EndIfInputEnded();
    wint_t ch;
    int r = wget_wch(stdscr, &ch);
    fkey = r == KEY_CODE_YES;
    code = static_cast<int>(ch);
    return r != ERR;
  }
  while (inputs_.empty()) {
    EndIfInputEnded();
    int r = wgetch(stdscr);
    std::vector<char32_t> chars;
    if (r == ERR || r >= KEY_MIN)
      bytes_.idle(chars);
    else
      bytes_.feed(static_cast<uint8_t>(r), chars);
    for (char32_t c : chars) inputs_.push_back({false, static_cast<int>(c)});
    if (r == ERR) {
      if (inputs_.empty()) return false;
      break;
    }
    if (r >= KEY_MIN) inputs_.push_back({true, r});
  }
  fkey = inputs_.front().first;
  code = inputs_.front().second;
  inputs_.pop_front();
  return true;
}

int TerminalBackend::Drain() {
  std::vector<uint8_t> out;
  int queued = 0;
  auto deliver = [&] {
    if (!small_) {  // keys typed at a window too small to show anything are dropped
      for (uint8_t b : out) push_key(b);
      queued += static_cast<int>(out.size());
    }
    out.clear();
  };
  bool fkey;
  int code;
  while (Next(fkey, code)) {
    if (fkey && code == KEY_MOUSE) {
      keys_.idle(out);
      deliver();
      // Reports read together (a press and its release in one packet) come
      // as one KEY_MOUSE; getmouse gives them newest first, one a call.
      std::vector<MEVENT> events;
      MEVENT ev;
      while (getmouse(&ev) == OK) events.push_back(ev);
      for (auto e = events.rbegin(); e != events.rend(); ++e) {
        int b = NextButtons(buttons_, e->bstate);
        if (b == buttons_) continue;
        buttons_ = b;
        if (!small_) {
          push_mouse(b, e->x, e->y);
          ++queued;
        }
      }
    } else if (fkey && code == KEY_RESIZE) {
      Resize();
    } else {
      keys_.feed(fkey, code, out);
    }
  }
  keys_.idle(out);
  deliver();
  return queued;
}

// With block, returns only once this call has queued something: a caller
// waiting for a click while keys are queued must not spin.
void TerminalBackend::fetch(bool block) {
  if (block) present();
  for (;;) {
    bool resized = false;
    HandleSignals(resized);
    if (resized) {
      Resize();
      present();
    }
    if (Drain() > 0 || !block) return;
    present();

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR: the pipe says which signal
    if (InputEnded(fds[0].revents)) std::exit(128 + SIGHUP);
  }
}

void TerminalBackend::DrawCell(int i, const Cell& c) {
  Style st = StyleOf(c.attr, palette);
  attr_t a = A_NORMAL;
  if (st.bold) a |= A_BOLD;
  if (st.reverse) a |= A_REVERSE;
  if (st.underline) a |= A_UNDERLINE;
  // The last cell gives ERR; it is drawn.
  if (!st.blank && line_[c.ch] != 0) {
    mvwaddch(stdscr, i / kCols, i % kCols, line_[c.ch] | a | COLOR_PAIR(st.pair));
    return;
  }
  wchar_t wc[2] = {L' ', L'\0'};
  if (!st.blank) wc[0] = static_cast<wchar_t>(utf8 ? Glyph(c.ch) : AsciiGlyph(c.ch));
  cchar_t cc;
  setcchar(&cc, wc, a, static_cast<short>(st.pair), nullptr);
  mvwadd_wch(stdscr, i / kCols, i % kCols, &cc);
}

// 0 hides the cursor, 1 shows the normal one, 2 the solid block. The block
// goes through the normal cursor: on tmux and screen the "very visible"
// sequence alone does not show a hidden cursor. ERR: the terminal has no
// such sequence and keeps its cursor as it was (where it has no block, the
// normal one stays shown); there is nothing else to do.
void TerminalBackend::SetCursor(int visibility) {
  if (visibility == cursor_) return;
  cursor_ = visibility;
  if (visibility == 2) (void)curs_set(1);
  (void)curs_set(visibility);
}

void TerminalBackend::ShowNotice() {
  erase();
  std::vector<std::string> lines = TooSmallNotice(cols_, rows_, utf8);
  for (std::size_t i = 0; i < lines.size(); ++i) mvaddstr(static_cast<int>(i), 0, lines[i].c_str());
  SetCursor(0);
  clearok(curscr, TRUE);
  refresh();
}

void TerminalBackend::present() {
  if (!active) return;
  if (small_) {
    if (redraw_) ShowNotice();
    redraw_ = false;
    return;
  }
  const Cell* g = grid();
  if (redraw_) {
    erase();
    clearok(curscr, TRUE);
  }
  for (int i = 0; i < kRows * kCols; ++i) {
    if (!redraw_ && g[i] == shown_[i]) continue;
    DrawCell(i, g[i]);
    shown_[i] = g[i];
  }
  redraw_ = false;
  int x = cursor_x(), y = cursor_y();
  if (x < 1) x = 1;
  if (x > kCols) x = kCols;
  if (y < 1) y = 1;
  if (y > kRows) y = kRows;
  move(y - 1, x - 1);
  switch (cursor_shape()) {
    case Cursor::Hidden:
      SetCursor(0);
      break;
    case Cursor::Underline:
      SetCursor(1);
      break;
    case Cursor::Block:
      SetCursor(2);
      break;
  }
  refresh();
}

void TerminalBackend::sleep_ms(int ms) {
  present();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long end = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + ms;
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left = end - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
    if (left <= 0) return;
    pollfd fd = {g_wake[0], POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));  // woken early or interrupted: the loop tells
    bool resized = false;
    HandleSignals(resized);
    if (resized) {
      Resize();
      present();
    }
  }
}

Date TerminalBackend::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void RestoreAtExit() { g_term.Restore(); }

[[noreturn]] void RestoreAndAbort() {
  g_term.Restore();
  std::abort();
}

}  // namespace

void start() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("torvenia: hace falta un terminal: la entrada y la salida deben ser un terminal\n",
               stderr);
    std::exit(1);
  }
  // Without the user's locale the C one stays, and the bytes are decoded here.
  std::setlocale(LC_ALL, "");

  // Handlers first, so that curses keeps its own out of the way.
  if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    std::perror("torvenia: pipe");
    std::exit(1);
  }
  g_dead = open("/dev/null", O_WRONLY | O_CLOEXEC);  // read() on it fails
  if (g_dead < 0) {
    std::perror("torvenia: /dev/null");
    std::exit(1);
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) {
    if (sigaction(s, &sa, nullptr) != 0) {
      std::perror("torvenia: sigaction");
      std::exit(1);
    }
  }

  if (newterm(nullptr, stdout, stdin) == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "torvenia: el terminal \"%s\" (TERM) es desconocido\n", term ? term : "");
    std::exit(1);
  }
  g_term.active = true;
  std::atexit(RestoreAtExit);
  std::set_terminate(RestoreAndAbort);
  g_term.Init();
  set_backend(&g_term);
}

}  // namespace pc::terminal
