// The terminal's input decoding: arbitrary bytes, as a terminal would send
// them, go through ncurses (on a pipe, with the terminal description the
// input selects) and the key decoder, as the terminal back-end drains them,
// reading characters (a UTF-8 locale) or bytes through the byte decoder
// (the C locale); or the decoders alone get arbitrary inputs.
// What comes out must be whole PC keys: plain bytes other than 0, and
// extended keys as 0 and a scan code, so that a reader needs no more than
// its one key of put-back; each input makes at most a few bytes, and the
// decoder holds nothing back once the input goes quiet.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hallazgo.h"
#include "pc/terminal_keys.h"

namespace {

// The bytes are a sequence of whole keys: every 0 is followed by a scan
// code, and that scan code is not 0.
void CompruebaTeclas(const std::vector<uint8_t>& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != 0) continue;
    if (i + 1 >= out.size()) Hallazgo("an extended key cut after its 0");
    if (out[i + 1] == 0) Hallazgo("an extended key with scan code 0");
    ++i;
  }
}

// What one input may add: Escape or Alt-O held back, then an extended key.
constexpr size_t kMaxPorEntrada = 4;

void Alimenta(pc::terminal::KeyDecoder& d, bool fkey, int code, std::vector<uint8_t>& out) {
  const size_t antes = out.size();
  d.feed(fkey, code, out);
  if (out.size() - antes > kMaxPorEntrada) Hallazgo("one input made too many bytes");
}

void Calla(pc::terminal::KeyDecoder& d, std::vector<uint8_t>& out) {
  d.idle(out);
  const size_t tras = out.size();
  d.idle(out);
  if (out.size() != tras) Hallazgo("the decoder held something back after going quiet");
}

// Bytes through the byte decoder, as the back-end reads them in the C
// locale: each byte held makes at most 4 characters once it goes, every
// character is a code point, and nothing stays held after a pause.
void Bytes(pc::terminal::ByteDecoder& bd, uint8_t b, std::vector<char32_t>& chars) {
  const size_t antes = chars.size();
  bd.feed(b, chars);
  if (chars.size() - antes > 4) Hallazgo("one byte let out more than 4 characters");
}

void CompruebaCaracteres(const std::vector<char32_t>& chars, size_t bytes) {
  if (chars.size() > bytes) Hallazgo("more characters than bytes");
  for (char32_t c : chars)
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) Hallazgo("a character that is no code point");
}

// Byte decoder and key decoder alone on raw bytes; 0xFF is a pause.
void SoloBytes(const uint8_t* p, size_t n) {
  pc::terminal::ByteDecoder bd;
  pc::terminal::KeyDecoder d;
  std::vector<char32_t> chars;
  std::vector<uint8_t> out;
  size_t usados = 0;
  auto pasa = [&] {
    for (char32_t c : chars) Alimenta(d, false, static_cast<int>(c), out);
    CompruebaCaracteres(chars, usados);
    chars.clear();
    usados = 0;
  };
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0xFF) {
      bd.idle(chars);
      ++i;
      pasa();
      std::vector<char32_t> otra;
      bd.idle(otra);
      if (!otra.empty()) Hallazgo("the byte decoder held something back after a pause");
      Calla(d, out);
      continue;
    }
    ++usados;
    Bytes(bd, p[i], chars);
  }
  bd.idle(chars);
  pasa();
  Calla(d, out);
  CompruebaTeclas(out);
}

// Decoder alone: each input is a character (7-bit or any code point), a
// function key code, or a pause.
void SoloDecodificador(const uint8_t* p, size_t n) {
  pc::terminal::KeyDecoder d;
  std::vector<uint8_t> out;
  for (Entrada in{p, n}; !in.Fin();) {
    const uint8_t b = in.Byte();
    if (b < 0x80) {
      Alimenta(d, false, b, out);
    } else if (b < 0xC0) {
      const int k = static_cast<int>((b & 0x3Fu) << 8 | in.Numero(1));
      Alimenta(d, true, KEY_MIN + k % (KEY_MAX - KEY_MIN + 1), out);
    } else if (b < 0xE0) {
      const int cp = static_cast<int>((b & 0x1Fu) << 16 | in.Numero(2));
      Alimenta(d, false, cp, out);
    } else if (b < 0xF0) {
      Calla(d, out);
    } else {
      const int code = static_cast<int>(in.Numero(4));
      // Any value, negative ones included, as a character or as a function
      // key code.
      Alimenta(d, (b & 1) != 0, code, out);
    }
  }
  Calla(d, out);
  CompruebaTeclas(out);
}

// ncurses reading a pipe: one screen per terminal description, kept for the
// whole run, whose input descriptor takes a new pipe holding each input.
// The mouse stays off: ncurses reads a mouse report to its end with
// blocking reads, so a report cut short by the end of the pipe would never
// return.
const char* const kTerminales[] = {"xterm-256color", "xterm", "screen", "linux", "vt100"};
constexpr int kNTerminales = sizeof kTerminales / sizeof *kTerminales;

struct Pantalla {
  bool probada = false;
  SCREEN* s = nullptr;
  int fd = -1;  // the descriptor ncurses reads
};
Pantalla g_pantallas[kNTerminales];
FILE* g_nulo = nullptr;

Pantalla* Abre(int t) {
  Pantalla& p = g_pantallas[t];
  if (p.probada) return p.s ? &p : nullptr;
  p.probada = true;
  if (!g_nulo) {
    std::setlocale(LC_ALL, "C.UTF-8");
    g_nulo = std::fopen("/dev/null", "w");
  }
  int fds[2];
  if (pipe(fds) != 0) Hallazgo("no pipe");
  close(fds[1]);
  p.fd = fds[0];
  p.s = newterm(kTerminales[t], g_nulo, fdopen(p.fd, "r"));
  if (!p.s) return nullptr;  // no such description on this machine
  set_term(p.s);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(0);  // everything sent is already in the pipe
  return &p;
}

// As the terminal back-end drains its input: characters from wget_wch, or
// (crudo) bytes from wgetch through the byte decoder.
void PorNcurses(int t, bool crudo, const uint8_t* p, size_t n) {
  Pantalla* pa = Abre(t);
  if (!pa) return;
  set_term(pa->s);
  if (n > 4096) n = 4096;  // what the pipe takes at once
  int fds[2];
  if (pipe(fds) != 0) Hallazgo("no pipe");
  if (n > 0 && write(fds[1], p, n) != static_cast<ssize_t>(n)) Hallazgo("pipe full");
  close(fds[1]);
  if (dup2(fds[0], pa->fd) < 0) Hallazgo("no dup2");
  close(fds[0]);

  pc::terminal::KeyDecoder d;
  pc::terminal::ByteDecoder bd;
  std::vector<uint8_t> out;
  size_t entradas = 0;
  auto entrada = [&](bool fkey, int code) {
    if (++entradas > n + 1) Hallazgo("more inputs than bytes");
    if (!(fkey && (code == KEY_RESIZE || code == KEY_MOUSE))) Alimenta(d, fkey, code, out);
  };
  if (!crudo) {
    wint_t ch;
    int r;
    while ((r = wget_wch(stdscr, &ch)) != ERR) entrada(r == KEY_CODE_YES, static_cast<int>(ch));
  } else {
    std::vector<char32_t> chars;
    size_t bytes = 0, caracteres = 0;  // so far: characters never outnumber bytes
    for (;;) {
      const int r = wgetch(stdscr);
      if (r == ERR || r >= KEY_MIN) {
        bd.idle(chars);
      } else {
        Bytes(bd, static_cast<uint8_t>(r), chars);
        ++bytes;
      }
      caracteres += chars.size();
      CompruebaCaracteres(chars, chars.size());
      if (caracteres > bytes) Hallazgo("more characters than bytes");
      for (char32_t c : chars) entrada(false, static_cast<int>(c));
      chars.clear();
      if (r == ERR) break;
      if (r >= KEY_MIN) entrada(true, r);
    }
  }
  Calla(d, out);
  CompruebaTeclas(out);
  if (std::getenv("FUZZ_TECLAS_ECO")) {
    for (uint8_t b : out) std::fprintf(stderr, "%d ", b);
    std::fprintf(stderr, "\n");
  }
  flushinp();  // a multibyte character cut short stays behind otherwise
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Bit 7: the decoders alone (bit 6: on raw bytes); otherwise ncurses with
  // terminal description modo % 5 (bit 6: reading bytes, as in the C locale).
  const uint8_t modo = data[0];
  if (modo & 0x80) {
    if (modo & 0x40)
      SoloBytes(data + 1, size - 1);
    else
      SoloDecodificador(data + 1, size - 1);
  } else {
    PorNcurses((modo & 0x3F) % kNTerminales, (modo & 0x40) != 0, data + 1, size - 1);
  }
  return 0;
}
