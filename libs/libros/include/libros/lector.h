// A record file read directly, without BDatos and never for writing: its
// header, its index entries and its records, the check of every rule of the
// format, and which of the program's books it holds. The file is either
// open for reading or a copy of its bytes in memory; bdatos, the fuzz
// targets and the tests all check a book through the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "libros/formato_fichero.h"

namespace libro {

enum class Libro { kDesconocido, kSocios, kPrecios, kGastos };

// The book of a file: by its record size, which tells the three books
// apart; the name (Socios.NNN, GastosI.NNN, Articulo.dbf) only adds the
// working year it carries.
Libro QueLibro(int32_t sizereg);
const char* NombreLibro(Libro l);
// The working year in a name of the form Socios.NNN or GastosI.NNN (any
// case), or -1.
int AnoDelNombre(const std::string& fichero);

// The header's fields, as the file holds them.
struct Cabecera {
  uint8_t firma[kLargoFirma];
  uint8_t fin;
  uint8_t version, revision;  // of the format
  char programa[kLargoPrograma];
  uint8_t version_programa, revision_programa;
  int32_t NRegistros, NRegTotal, SizeReg;
};

// A record file being read: a file open for reading only, or bytes in
// memory that outlive it.
struct Fichero {
  std::string nombre;  // as found on disk (names match without regard to case)
  int fd = -1;
  const uint8_t* bytes = nullptr;  // instead of fd
  int64_t longitud = 0;
  Cabecera cab{};
  bool cabecera = false;  // the file is long enough to hold a header

  Fichero() = default;
  Fichero(const Fichero&) = delete;
  Fichero& operator=(const Fichero&) = delete;
  ~Fichero();  // closes the file if Cierra did not
};

// Opens a file for reading only and reads its header. False, with the
// reason in `error`, when it cannot be opened or read.
bool AbreLectura(const std::string& fichero, Fichero* f, std::string* error);
// The file whose bytes are `bytes`.
void EnMemoria(const std::vector<uint8_t>& bytes, Fichero* f);
// False, with errno, when the system reports a failure closing the file.
bool Cierra(Fichero* f);

// Exactly n bytes at off; false, with errno, when they cannot be read.
bool LeeEn(const Fichero& f, void* buf, size_t n, int64_t off);
// Whole slots the file holds after its header (0 when the record size is
// not a valid one).
int64_t SlotsEnFichero(const Fichero& f);

// The rules of the format.
enum class Regla {
  kCorta,        // the file is shorter than a header
  kSignatura,    // bytes 0-12
  kMarcaFin,     // byte 13
  kVersion,      // the format's version (byte 14)
  kRevision,     // its revision (byte 15), the version being right
  kTamano,       // the record size
  kCuentas,      // NRegistros and NRegTotal
  kLongitud,     // the file's length against the counts
  kCodigo,       // the index entries' codes
  kArea,         // the areas the entries name
  kPermutacion,  // every area named exactly once
};

struct Fallo {
  Regla regla;
  std::string texto;  // one line, as bdatos check prints it
};

struct Examen {
  std::vector<Fallo> fallos;  // every rule the file breaks; none for a sound file
  std::vector<int32_t> area;  // the area each index entry names, for the entries read
};

// Checks every rule of the format. False, with the reason in `error`, when
// the file could not be read to the end.
bool Examina(const Fichero& f, Examen* x, std::string* error);

// The record at logical position k of a sound file into buf (SizeReg bytes).
bool LeeRegistro(const Fichero& f, int32_t k, void* buf);

// The verdict on a book's bytes that the fuzz targets and the tests hold the
// record file library to, drawn from Examina: sound when Examina finds no
// fault but in the marks the library does not read (the signature, byte 13
// and the format's revision) and the record size is the book's.
struct Estado {
  bool sana = false;
  std::string motivo;           // why not, when not
  int32_t N = 0, T = 0, S = 0;  // NRegistros, NRegTotal, SizeReg
  std::vector<int32_t> area;    // the area of each slot's entry
  // Record bytes of live position n of a sound file.
  const uint8_t* Registro(const std::vector<uint8_t>& f, int32_t n) const {
    return f.data() + PosArea(S, area[static_cast<size_t>(n)]);
  }
};

Estado Examina(const std::vector<uint8_t>& f, int32_t tamano);

// The live records, in logical order, of a file Examina finds sound with sizeof(R); else none.
template <class R>
std::vector<R> Vivos(const std::vector<uint8_t>& f) {
  static_assert(std::is_trivially_copyable_v<R>);
  const Estado e = Examina(f, sizeof(R));
  std::vector<R> v;
  if (!e.sana) return v;
  v.resize(static_cast<size_t>(e.N));
  for (int32_t n = 0; n < e.N; ++n)
    std::memcpy(&v[static_cast<size_t>(n)], e.Registro(f, n), sizeof(R));
  return v;
}

// A whole file's bytes, as far as they can be read; empty when it cannot be
// opened. The name is taken as it is.
std::vector<uint8_t> LeeFichero(const std::string& path);

}  // namespace libro
