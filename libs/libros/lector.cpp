/*
 * Reads a record file and judges it against the format, in the same way whether its bytes come
 * from a descriptor or from memory. AbreLectura or EnMemoria fills a Fichero and decodes its
 * header once; later steps rely on that copy and fetch the rest through LeeEn. Examina checks the
 * header first and goes on to the index only when the header lets slots be counted, gathering
 * faults instead of stopping at the first. Its overload over a byte vector reduces those faults to
 * one verdict. Separate helpers tell which book a record size or a file name stands for.
 */
#include "libros/lector.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/nombres.h"
#include "libros/libros.h"
#include "mensajes.h"

namespace libro {

namespace {

// Zero passes: such a slot still has its 5-byte entry, so a division by TamanoSlot never divides
// by zero.
bool TamanoValido(const Cabecera& h) { return h.SizeReg >= 0 && h.SizeReg <= kTamanoMaximo; }

// Needs kCabecera readable bytes at p. The program's own 200 bytes are not carried over.
Cabecera Decodifica(const uint8_t* p) {
  Cabecera h;
  std::memcpy(h.firma, p, kLargoFirma);
  h.fin = p[kPosFin];
  h.version = p[kPosVersion];
  h.revision = p[kPosRevision];
  std::memcpy(h.programa, p + kPosPrograma, kLargoPrograma);
  h.version_programa = p[kPosVersionPrograma];
  h.revision_programa = p[kPosRevisionPrograma];
  h.NRegistros = Lee32(p + kPosRegistros);
  h.NRegTotal = Lee32(p + kPosTotal);
  h.SizeReg = Lee32(p + kPosTamano);
  return h;
}

// Closes a descriptor on a path that already reports a failure, or one that
// was only read: nothing written can be lost by a failed close.
void Suelta(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// At most kMuestra items, then how many more there are. An item's text is
// only made when it is kept.
constexpr int64_t kMuestra = 8;
struct Lista {
  int64_t n = 0;
  std::vector<std::string> items;
};

template <class Hace>
void Anade(Lista* l, Hace texto) {
  // The count goes up even when the item is not kept, so that Texto can tell how many were left
  // out.
  if (l->n++ < kMuestra) l->items.push_back(texto());
}

std::string Texto(const Lista& l) {
  std::string out;
  for (size_t i = 0; i < l.items.size(); ++i) out += (i ? ", " : "") + l.items[i];
  // With ten items noted, the first eight are listed, followed by "and 2 more".
  if (l.n > kMuestra) out = Txt(_("%s and %lld more"), out.c_str(), L(l.n - kMuestra));
  return out;
}

std::string Hex2(unsigned char c) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", c);
  return b;
}

// The signature bytes as readable text: printable ASCII as it is, other
// bytes as \xHH.
std::string Visible(const uint8_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = s[i];
    // The backslash is escaped too, so that one in the output always starts an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  return out;
}

}  // namespace

Libro QueLibro(int32_t sizereg) {
  // The layouts are 1516, 69 and 38 bytes long; they must stay distinct, or the case labels would
  // collide.
  switch (sizereg) {
    case sizeof(INFO_SOCIOS):
      return Libro::kSocios;
    case sizeof(INFO_ARTICULOS):
      return Libro::kPrecios;
    case sizeof(INFO_PRECIOS):
      return Libro::kGastos;
    default:
      return Libro::kDesconocido;
  }
}

const char* NombreLibro(Libro l) {
  switch (l) {
    case Libro::kSocios:
      return _("members register");
    case Libro::kPrecios:
      return _("price list");
    case Libro::kGastos:
      return _("internal expenses");
    default:
      return _("not one of the program's books");
  }
}

int AnoDelNombre(const std::string& fichero) {
  const auto barra = fichero.rfind('/');
  const std::string base = barra == std::string::npos ? fichero : fichero.substr(barra + 1);
  for (const char* prefijo : {"socios.", "gastosi."}) {
    const size_t n = std::strlen(prefijo);
    // Exactly three characters must follow the prefix; the loop below then requires them to be
    // digits.
    if (base.size() != n + 3 || strncasecmp(base.c_str(), prefijo, n) != 0) continue;
    int ano = 0;
    for (size_t i = n; i < base.size(); ++i) {
      if (base[i] < '0' || base[i] > '9') return -1;
      ano = ano * 10 + (base[i] - '0');
    }
    // "Socios.095" gives 95, while "Socios.100" has the right form but is out of range and gives
    // -1.
    return ano <= 99 ? ano : -1;
  }
  return -1;
}

// ------------------------------------------------------------ the source

Fichero::~Fichero() { Suelta(&fd); }

bool AbreLectura(const std::string& fichero, Fichero* f, std::string* error) {
  // The name found on disk is kept in nombre, while error messages quote the name the caller gave.
  f->nombre = dos::resolve_filename(fichero);
  f->bytes = nullptr;
  f->fd = ::open(f->nombre.c_str(), O_RDONLY | O_CLOEXEC);
  if (f->fd < 0) {
    *error = fichero + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    *error = fichero + ": " + std::strerror(errno);
    Suelta(&f->fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = Txt(S_ISDIR(st.st_mode) ? _("%s: is a folder") : _("%s: is not a regular file"),
                 fichero.c_str());
    Suelta(&f->fd);
    return false;
  }
  f->longitud = st.st_size;
  // A file too short for a header still opens: cab keeps its earlier value, and the check reports
  // the fault as kCorta.
  f->cabecera = f->longitud >= kCabecera;
  if (f->cabecera) {
    uint8_t b[kCabecera];
    if (!LeeEn(*f, b, sizeof b, 0)) {
      *error = Txt(_("%s: cannot read the header: %s"), fichero.c_str(), std::strerror(errno));
      Suelta(&f->fd);
      return false;
    }
    f->cab = Decodifica(b);
  }
  return true;
}

void EnMemoria(const std::vector<uint8_t>& bytes, Fichero* f) {
  // LeeEn chooses its source by fd, so a descriptor left open here would hide the bytes in memory.
  Suelta(&f->fd);
  f->nombre.clear();
  // Only the pointer is kept: the vector must neither go nor reallocate while f is in use.
  f->bytes = bytes.data();
  f->longitud = static_cast<int64_t>(bytes.size());
  f->cabecera = f->longitud >= kCabecera;
  f->cab = f->cabecera ? Decodifica(f->bytes) : Cabecera{};
}

bool Cierra(Fichero* f) {
  if (f->fd < 0) return true;
  const int r = ::close(f->fd);
  // Forgotten even when the close fails, so that the destructor does not close the same number
  // again.
  f->fd = -1;
  return r == 0;
}

bool LeeEn(const Fichero& f, void* buf, size_t n, int64_t off) {
  auto* p = static_cast<char*>(buf);
  if (f.fd < 0) {
    // The offset is checked first, so the subtraction cannot go negative; comparing n with what
    // remains avoids an overflow in off + n.
    if (off < 0 || off > f.longitud || n > static_cast<uint64_t>(f.longitud - off)) {
      errno = EIO;
      return false;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(p, f.bytes + off, n);
    return true;
  }
  // pread may return less than was asked, so the loop goes on from where it stopped. A signal only
  // repeats the call.
  while (n > 0) {
    const ssize_t got = ::pread(f.fd, p, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file is shorter than it was
      return false;
    }
    p += got, n -= static_cast<size_t>(got), off += got;
  }
  return true;
}

int64_t SlotsEnFichero(const Fichero& f) {
  if (!f.cabecera || !TamanoValido(f.cab)) return 0;
  // Rounds down: with 38-byte records, a file of 335 bytes has 90 after the header, which is two
  // slots of 43 and 4 bytes left over.
  return (f.longitud - kCabecera) / TamanoSlot(f.cab.SizeReg);
}

// ------------------------------------------------------------- the check

namespace {

// The header's rules and the counts against the file's length, into x;
// false when no slot can be looked at (a file too short for a header, a
// record size out of range, a negative slot count).
bool ExaminaCabecera(const Fichero& f, Examen* x) {
  const auto falla = [&](Regla r, std::string s) { x->fallos.push_back(Fallo{r, std::move(s)}); };
  if (!f.cabecera) {
    falla(Regla::kCorta, Txt(_("the file is %lld bytes long, too short for the %lld-byte header"),
                             L(f.longitud), L(kCabecera)));
    return false;
  }
  const Cabecera& h = f.cab;
  if (std::memcmp(h.firma, kFirma, kLargoFirma) != 0)
    falla(Regla::kSignatura,
          Txt(_("signature (bytes 0-12) reads \"%s\", not \"BDatos::KW::\" and a NUL"),
              Visible(h.firma, kLargoFirma).c_str()));
  if (h.fin != kFin)
    falla(Regla::kMarcaFin, Txt(_("byte 13 is %s, not 0x1A"), Hex2(h.fin).c_str()));
  // One message covers both numbers, but a wrong version takes precedence as the rule: the verdict
  // on a byte vector forgives kRevision and not kVersion.
  if (h.version != 1 || h.revision != 0)
    falla(h.version != 1 ? Regla::kVersion : Regla::kRevision,
          Txt(_("format version %d.%d, not 1.0"), h.version, h.revision));
  if (!TamanoValido(h)) {
    falla(Regla::kTamano, Txt(_("record size %lld is outside 0..65535"), L(h.SizeReg)));
    return false;  // without a record size there are no slots to look at
  }

  const int32_t N = h.NRegistros, T = h.NRegTotal;
  const int64_t S = TamanoSlot(h.SizeReg);
  const int64_t M = SlotsEnFichero(f);
  if (N < 0) falla(Regla::kCuentas, Txt(_("NRegistros %lld is negative"), L(N)));
  if (T < 0) falla(Regla::kCuentas, Txt(_("NRegTotal %lld is negative"), L(T)));
  if (N > T)
    falla(Regla::kCuentas, Txt(_("NRegistros %lld is greater than NRegTotal %lld"), L(N), L(T)));
  if (T >= 0) {
    // Worked out in 64 bits, since a damaged count times the slot size can exceed 32.
    const int64_t esperada = kCabecera + int64_t{T} * S;
    if (f.longitud != esperada) {
      const int64_t resto = (f.longitud - kCabecera) % S;
      const std::string s =
          resto ? Txt(_("length: the file is %lld bytes; %lld slots of %lld bytes need %lld; "
                        "the last %lld bytes are part of a slot"),
                      L(f.longitud), L(T), L(S), L(esperada), L(resto))
                : Txt(_("length: the file is %lld bytes; %lld slots of %lld bytes need %lld"),
                      L(f.longitud), L(T), L(S), L(esperada));
      falla(Regla::kLongitud, s);
    }
    // Reported besides the length mismatch: a file may also differ by being too long, and this
    // tells that slots are missing.
    if (T > M)
      falla(Regla::kLongitud,
            Txt(_("NRegTotal %lld counts slots beyond the end of the file, which holds %lld "
                  "whole slots"),
                L(T), L(M)));
  }
  if (N > M)
    falla(Regla::kLongitud,
          Txt(_("NRegistros %lld counts records beyond the end of the file, which holds %lld "
                "whole slots"),
              L(N), L(M)));
  // A negative total must stop here, because ExaminaIndice sizes its vectors from it. The other
  // faults leave the entries readable.
  return T >= 0;
}

// The index's rules: every entry the file holds, as far as the header
// counts, into x. False, with the reason in `error`, when an entry cannot
// be read.
bool ExaminaIndice(const Fichero& f, Examen* x, std::string* error) {
  const auto falla = [&](Regla r, std::string s) { x->fallos.push_back(Fallo{r, std::move(s)}); };
  const Cabecera& h = f.cab;
  const int32_t N = h.NRegistros, T = h.NRegTotal;
  const int64_t M = SlotsEnFichero(f);
  // Bounded by what the file holds, so a damaged total neither allocates for nor reads slots that
  // are not there.
  const int64_t K = T < M ? T : M;
  x->area.resize(static_cast<size_t>(K));
  std::vector<int32_t> dueno(static_cast<size_t>(K), -1);  // the slot naming each area
  Lista cod_vivo, cod_libre, fuera, tras_fin, repetidas, sin_dueno;
  for (int64_t k = 0; k < K; ++k) {
    uint8_t e[kEntrada];
    if (!LeeEn(f, e, sizeof e, PosSlot(h.SizeReg, k))) {
      *error = Txt(_("cannot read index entry %lld: %s"), L(k), std::strerror(errno));
      return false;
    }
    const uint8_t code = e[0];
    const int32_t pos = Lee32(e + kPosNumeroArea);
    x->area[static_cast<size_t>(k)] = pos;
    const auto tiene = [&] { return Txt(_("slot %lld has %s"), L(k), Hex2(code).c_str()); };
    const auto nombra = [&] { return Txt(_("slot %lld names %lld"), L(k), L(pos)); };
    if (k < N && code != kVivo) Anade(&cod_vivo, tiene);
    if (k >= N && code != kLibre) Anade(&cod_libre, tiene);
    // The order of these tests matters: past the first two, pos is below both T and M, hence below
    // K, and can index dueno.
    if (pos < 0 || pos >= T) {
      Anade(&fuera, nombra);
    } else if (pos >= M) {
      Anade(&tras_fin, nombra);
    } else if (const int32_t otro = dueno[static_cast<size_t>(pos)]; otro >= 0) {
      Anade(&repetidas,
            [&] { return Txt(_("area %lld by slots %lld and %lld"), L(pos), L(otro), L(k)); });
    } else {
      // The first slot to name an area remains its owner; each later one is reported against it.
      dueno[static_cast<size_t>(pos)] = static_cast<int32_t>(k);
    }
  }
  // Only when every counted entry was read: with T = 5 and three slots in the file, the two unread
  // entries might name the areas that seem unowned.
  if (K == T)
    for (int64_t a = 0; a < K; ++a)
      if (dueno[static_cast<size_t>(a)] < 0) Anade(&sin_dueno, [&] { return std::to_string(a); });

  if (cod_vivo.n > 0)
    falla(Regla::kCodigo, Txt(_("index: live entries (slots 0..%lld) without the code 0x20: %s"),
                              L(N - 1), Texto(cod_vivo).c_str()));
  if (cod_libre.n > 0)
    falla(Regla::kCodigo, Txt(_("index: free entries (slots %lld..%lld) without the code 0x2A: %s"),
                              L(N), L(T - 1), Texto(cod_libre).c_str()));
  if (fuera.n > 0)
    falla(Regla::kArea, Txt(_("index: entries naming an area outside 0..%lld: %s"), L(T - 1),
                            Texto(fuera).c_str()));
  if (tras_fin.n > 0)
    falla(Regla::kArea, Txt(_("index: entries naming an area beyond the end of the file: %s"),
                            Texto(tras_fin).c_str()));
  if (repetidas.n > 0)
    falla(Regla::kPermutacion,
          Txt(_("index is not a permutation: areas named twice: %s"), Texto(repetidas).c_str()));
  if (sin_dueno.n > 0)
    falla(Regla::kPermutacion, Txt(_("index is not a permutation: areas named by no entry: %s"),
                                   Texto(sin_dueno).c_str()));
  return true;
}

}  // namespace

bool Examina(const Fichero& f, Examen* x, std::string* error) {
  x->fallos.clear();
  x->area.clear();
  // When no slot can be looked at, this still returns true: the check was completed, its faults
  // are in x and area stays empty. False is kept for read errors.
  return !ExaminaCabecera(f, x) || ExaminaIndice(f, x, error);
}

// Follows the entry of slot k to its area, as logical and physical order may differ. Neither k nor
// the area is checked against the counts, so the file must have passed Examina first.
bool LeeRegistro(const Fichero& f, int32_t k, void* buf) {
  const int32_t S = f.cab.SizeReg;
  uint8_t e[kEntrada];
  if (!LeeEn(f, e, sizeof e, PosSlot(S, k))) return false;
  return LeeEn(f, buf, static_cast<size_t>(S), PosArea(S, Lee32(e + kPosNumeroArea)));
}

// ----------------------------------------------------------- the verdict

Estado Examina(const std::vector<uint8_t>& bytes, int32_t tamano) {
  Estado e;
  Fichero f;
  EnMemoria(bytes, &f);
  Examen x;
  std::string error;
  if (!Examina(f, &x, &error)) {
    e.motivo = error;
    return e;
  }
  // Set before the verdict, so the caller has the header's numbers even for a file found unsound.
  e.N = f.cab.NRegistros, e.T = f.cab.NRegTotal, e.S = f.cab.SizeReg;
  for (const Fallo& fallo : x.fallos) {
    // Marks the record file library neither reads nor needs.
    if (fallo.regla == Regla::kSignatura || fallo.regla == Regla::kMarcaFin ||
        fallo.regla == Regla::kRevision)
      continue;
    // The first fault that counts gives the reason; later ones are not looked at.
    e.motivo = fallo.texto;
    return e;
  }
  if (e.S != tamano) {
    e.motivo = Txt(_("record size %lld, not %lld"), L(e.S), L(tamano));
    return e;
  }
  // Handed over only for a sound file, since Registro indexes it without checks; otherwise area
  // stays empty.
  e.area = std::move(x.area);
  e.sana = true;
  return e;
}

std::vector<uint8_t> LeeFichero(const std::string& path) {
  std::vector<uint8_t> v;
  Fichero f;
  // Held in a Fichero only so that its destructor closes the descriptor on every return.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) return v;
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && st.st_size > 0) {
    v.resize(static_cast<size_t>(st.st_size));
    size_t hecho = 0;
    while (hecho < v.size()) {
      const ssize_t n =
          ::pread(f.fd, v.data() + hecho, v.size() - hecho, static_cast<off_t>(hecho));
      if (n < 0 && errno == EINTR) continue;
      // An error or an early end of file stops the reading, and what was read so far is kept.
      if (n <= 0) break;
      hecho += static_cast<size_t>(n);
    }
    // Drops the zero bytes left at the end when the file gave less than fstat announced.
    v.resize(hecho);
  }
  return v;
}

}  // namespace libro
