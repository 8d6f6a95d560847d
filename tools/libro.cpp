/*
 * Reads a record file through POSIX calls, tells its book by the record size and checks its
 * structure against its own header. AbreLectura fills a Fichero with descriptor, length and
 * header; later reads go through LeeEn at absolute offsets, so no file position is shared. After
 * the header come slots, each an index entry followed by a record area. The entry of slot k names
 * the slot whose area holds record k, so logical and stored order may differ. Examina gathers
 * broken rules as text, and LeeRegistro relies on them being kept. Cierra ends the use of a
 * Fichero.
 */
#include "libro.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nombres.h"

namespace {

constexpr int64_t kCabecera = sizeof(Header);
constexpr int64_t kEntrada = sizeof(BTree);
// Entries below NRegistros must carry kVivo, and those from there up to NRegTotal kLibre.
constexpr char kVivo = 0x20;
constexpr char kLibre = 0x2A;

int64_t TamanoSlot(const Header& h) { return int64_t{h.SizeReg} + kEntrada; }

// The lower bound also keeps TamanoSlot above zero, which the divisions by it in SlotsEnFichero
// and Examina need.
bool TamanoValido(const Header& h) { return h.SizeReg >= 0 && h.SizeReg <= 0xFFFF; }

// A list of at most kMuestra items, then how many more there are.
class Lista {
 public:
  void Anade(const std::string& s) {
    // n_ goes up even when the text is not kept, so 11 items show 8 and then " and 3 more".
    if (n_++ < kMuestra) items_.push_back(s);
  }
  bool Vacia() const { return n_ == 0; }
  std::string Texto() const {
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) out += (i ? ", " : "") + items_[i];
    if (n_ > kMuestra) out += " and " + std::to_string(n_ - kMuestra) + " more";
    return out;
  }

 private:
  static constexpr int64_t kMuestra = 8;
  int64_t n_ = 0;
  std::vector<std::string> items_;
};

std::string Hex2(unsigned char c) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", c);
  return b;
}

// The signature bytes as readable text: printable ASCII as it is, other
// bytes as \xHH.
std::string Visible(const char* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The backslash is escaped too, as \x5C, so that one in the output can only begin an escape.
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
  switch (sizereg) {
    case 1516:
      return Libro::kSocios;
    case 69:
      return Libro::kPrecios;
    case 38:
      return Libro::kGastos;
    default:
      return Libro::kDesconocido;
  }
}

const char* NombreLibro(Libro l) {
  switch (l) {
    case Libro::kSocios:
      return "members register";
    case Libro::kPrecios:
      return "price list";
    case Libro::kGastos:
      return "internal expenses";
    default:
      return "not one of the program's books";
  }
}

// "Socios.097" gives 97. "GastosI.101" gives -1 because 101 is above 99, and "Articulo.dbf" gives
// -1 because no prefix fits.
int AnoDelNombre(const std::string& fichero) {
  const auto barra = fichero.rfind('/');
  const std::string base = barra == std::string::npos ? fichero : fichero.substr(barra + 1);
  for (const char* prefijo : {"socios.", "gastosi."}) {
    const size_t n = std::strlen(prefijo);
    // The exact length guarantees three characters after the prefix, which the loop below then
    // requires to be digits.
    if (base.size() != n + 3 || strncasecmp(base.c_str(), prefijo, n) != 0) continue;
    int ano = 0;
    for (size_t i = n; i < base.size(); ++i) {
      if (base[i] < '0' || base[i] > '9') return -1;
      ano = ano * 10 + (base[i] - '0');
    }
    return ano <= 99 ? ano : -1;
  }
  return -1;
}

bool AbreLectura(const std::string& fichero, Fichero* f, std::string* error) {
  f->nombre = pc::resolve_filename(fichero);
  f->fd = ::open(f->nombre.c_str(), O_RDONLY | O_CLOEXEC);
  if (f->fd < 0) {
    *error = fichero + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    *error = fichero + ": " + std::strerror(errno);
    // Closed only after the message is built, since close may change errno.
    Cierra(f);
    return false;
  }
  // A folder can be opened read-only without error, so the kind of file has to be checked
  // separately.
  if (!S_ISREG(st.st_mode)) {
    *error = fichero + ": " + (S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file");
    Cierra(f);
    return false;
  }
  f->longitud = st.st_size;
  // A file shorter than the header still opens with success; cabecera stays false and Examina
  // reports it, so callers must look at cabecera before using cab.
  f->cabecera = f->longitud >= kCabecera;
  if (f->cabecera && !LeeEn(*f, &f->cab, sizeof f->cab, 0)) {
    *error = fichero + ": cannot read the header: " + std::strerror(errno);
    Cierra(f);
    return false;
  }
  return true;
}

void Cierra(Fichero* f) {
  if (f->fd >= 0) ::close(f->fd);
  // With fd at -1 a second Cierra does nothing.
  f->fd = -1;
}

bool LeeEn(const Fichero& f, void* buf, size_t n, int64_t off) {
  auto* p = static_cast<char*>(buf);
  // pread may return fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is simply repeated.
  while (n > 0) {
    const ssize_t got = ::pread(f.fd, p, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // End of file sets no errno, and callers put strerror(errno) in their messages.
      if (got == 0) errno = EIO;  // the file is shorter than it was
      return false;
    }
    p += got, n -= static_cast<size_t>(got), off += got;
  }
  return true;
}

int64_t SlotsEnFichero(const Fichero& f) {
  if (!f.cabecera || !TamanoValido(f.cab)) return 0;
  // The division drops a slot cut short at the end: with slots of 100 bytes, 250 bytes after the
  // header count as 2.
  return (f.longitud - kCabecera) / TamanoSlot(f.cab);
}

// True means the check ran, even when it added to fallos; false is kept for a failed read, with
// the reason in error.
bool Examina(const Fichero& f, std::vector<std::string>* fallos, std::string* error) {
  auto falla = [&](const std::string& s) { fallos->push_back(s); };
  if (!f.cabecera) {
    falla("the file is " + std::to_string(f.longitud) + " bytes long, too short for the " +
          std::to_string(kCabecera) + "-byte header");
    return true;
  }
  const Header& h = f.cab;
  // The 13 bytes compared are the 12 characters of the literal and its closing NUL.
  if (std::memcmp(h.NBD, "BDatos::KW::", 13) != 0)
    falla("signature (bytes 0-12) reads \"" + Visible(h.NBD, 13) +
          "\", not \"BDatos::KW::\" and a NUL");
  if (h.Eof_Code != 0x1A) falla("byte 13 is " + Hex2(h.Eof_Code) + ", not 0x1A");
  if (h.VerHi != 1 || h.VerLow != 0)
    falla("format version " + std::to_string(static_cast<unsigned char>(h.VerHi)) + "." +
          std::to_string(static_cast<unsigned char>(h.VerLow)) + ", not 1.0");
  if (!TamanoValido(h)) {
    falla("record size " + std::to_string(h.SizeReg) + " is outside 0..65535");
    return true;  // without a record size there are no slots to look at
  }

  const int32_t N = h.NRegistros, T = h.NRegTotal;
  const int64_t S = TamanoSlot(h);
  const int64_t M = SlotsEnFichero(f);
  const std::string n = std::to_string(N), t = std::to_string(T), m = std::to_string(M);
  if (N < 0) falla("NRegistros " + n + " is negative");
  if (T < 0) falla("NRegTotal " + t + " is negative");
  if (N > T) falla("NRegistros " + n + " is greater than NRegTotal " + t);
  if (T >= 0) {
    const int64_t esperada = kCabecera + int64_t{T} * S;
    if (f.longitud != esperada) {
      std::string s = "length: the file is " + std::to_string(f.longitud) + " bytes; " + t +
                      " slots of " + std::to_string(S) + " bytes need " + std::to_string(esperada);
      const int64_t resto = (f.longitud - kCabecera) % S;
      if (resto) s += "; the last " + std::to_string(resto) + " bytes are part of a slot";
      falla(s);
    }
    if (T > M)
      falla("NRegTotal " + t + " counts slots beyond the end of the file, which holds " + m +
            " whole slots");
  }
  if (N > M)
    falla("NRegistros " + n + " counts records beyond the end of the file, which holds " + m +
          " whole slots");
  // A negative T gives no range of slots, and as K it would become a huge vector size.
  if (T < 0) return true;

  // The index: the entries the file holds, as far as the header counts.
  const int64_t K = T < M ? T : M;
  std::vector<int32_t> dueno(static_cast<size_t>(K), -1);  // the slot naming each area
  Lista cod_vivo, cod_libre, fuera, tras_fin, repetidas, sin_dueno;
  for (int64_t k = 0; k < K; ++k) {
    BTree e;
    if (!LeeEn(f, &e, sizeof e, kCabecera + k * S)) {
      *error = "cannot read index entry " + std::to_string(k) + ": " + std::strerror(errno);
      return false;
    }
    const std::string ks = std::to_string(k);
    if (k < N && e.code != kVivo) cod_vivo.Anade("slot " + ks + " has " + Hex2(e.code));
    if (k >= N && e.code != kLibre) cod_libre.Anade("slot " + ks + " has " + Hex2(e.code));
    const std::string ps = std::to_string(e.pos);
    // The order of these tests protects dueno, which has K elements. With T = 5 and M = 3,
    // position 7 goes to fuera, 4 to tras_fin, and only 0 to 2 reach the vector.
    if (e.pos < 0 || e.pos >= T) {
      fuera.Anade("slot " + ks + " names " + ps);
    } else if (e.pos >= M) {
      tras_fin.Anade("slot " + ks + " names " + ps);
    } else if (dueno[static_cast<size_t>(e.pos)] >= 0) {
      repetidas.Anade("area " + ps + " by slots " +
                      std::to_string(dueno[static_cast<size_t>(e.pos)]) + " and " + ks);
    } else {
      dueno[static_cast<size_t>(e.pos)] = static_cast<int32_t>(k);
    }
  }
  // When the file is cut short, the entries that could not be read might name the areas still
  // without an owner, so nothing is concluded. With entries 0, 0, 2 area 0 is named twice and area
  // 1 by none.
  if (K == T)
    for (int64_t a = 0; a < K; ++a)
      if (dueno[static_cast<size_t>(a)] < 0) sin_dueno.Anade(std::to_string(a));

  if (!cod_vivo.Vacia())
    falla("index: live entries (slots 0.." + std::to_string(N - 1) +
          ") without the code 0x20: " + cod_vivo.Texto());
  if (!cod_libre.Vacia())
    falla("index: free entries (slots " + n + ".." + std::to_string(T - 1) +
          ") without the code 0x2A: " + cod_libre.Texto());
  if (!fuera.Vacia())
    falla("index: entries naming an area outside 0.." + std::to_string(T - 1) + ": " +
          fuera.Texto());
  if (!tras_fin.Vacia())
    falla("index: entries naming an area beyond the end of the file: " + tras_fin.Texto());
  if (!repetidas.Vacia())
    falla("index is not a permutation: areas named twice: " + repetidas.Texto());
  if (!sin_dueno.Vacia())
    falla("index is not a permutation: areas named by no entry: " + sin_dueno.Texto());
  return true;
}

// Takes two reads: if the entry of slot 0 holds position 2, record 0 comes from slot 2, just past
// that slot's own entry. Neither k nor e.pos is checked here, so the caller keeps k in range and
// runs Examina first.
bool LeeRegistro(const Fichero& f, int32_t k, void* buf) {
  const int64_t S = TamanoSlot(f.cab);
  BTree e;
  if (!LeeEn(f, &e, sizeof e, kCabecera + int64_t{k} * S)) return false;
  return LeeEn(f, buf, static_cast<size_t>(f.cab.SizeReg),
               kCabecera + int64_t{e.pos} * S + kEntrada);
}
