// What bdatos copias, copia, restaura and repara share, and the copy that
// import and compact keep: which book a file name stands for, the copy of
// a book kept before a command changes it, the books put in place under
// their locks, and the archive's manifest.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/propios.h"
#include "libros/lector.h"

namespace bdatos_cmd {

// The book a file name stands for: Socios.NNN, GastosI.NNN or
// Articulo.dbf, in any case; kDesconocido for any other name.
libro::Libro LibroPorNombre(const std::string& fichero);
// The record size of a book.
int32_t TamanoDe(libro::Libro l);

// Keeps a copy of the book `libro` as it stands, in copias/ beside it,
// before a command changes it; with `dice`, says where (bdatos copias
// lists them all). False, told, when the copy cannot be made: the command
// then changes nothing.
bool GuardaCopia(const std::string& libro, bool dice = false);

// Opens the existing book `libro` for writing under its lock, into
// *cerrojo: kBien; else, told, "nothing changed": kDanado when another
// program has it open, kUso when it cannot be opened.
int BloqueaLibro(const std::string& libro, dos::File* cerrojo);

// A book to put in place: the whole new file `fuente`, synced, in the
// book's folder, that takes the name `libro`.
struct Puesta {
  std::string fuente, libro;
};
// Puts each new file in place under the book's lock: all the books that
// exist are locked first (one another program has open is refused, kDanado,
// told, and nothing changes), a copy of each kept, then each new file takes
// its book's name durably. kBien, or the status, told.
int PonLibros(const std::vector<Puesta>& puestas);

// bdatos restaura of a copy in copias/, and of an archive into `carpeta`.
int RestauraCopia(const std::string& copia);
int RestauraArchivo(const std::string& archivo, const std::string& carpeta);

// The archive's manifest: a line for each book, its name, length, record
// count and SHA-256 sum in hex.
inline constexpr char kManifiesto[] = "MANIFEST";
inline constexpr char kManifiestoCabeza[] = "torvenia books 1";
struct EntradaManifiesto {
  std::string nombre;
  int64_t largo = 0;
  int32_t registros = 0;
  std::string sha256;
};
std::string EscribeManifiesto(const std::vector<EntradaManifiesto>& e);
// False when `texto` is no manifest.
bool LeeManifiesto(const std::string& texto, std::vector<EntradaManifiesto>* e);

// SHA-256 of bytes, fed in pieces.
class Suma {
 public:
  Suma();
  void Anade(const void* p, size_t n);
  std::string Hex();  // once, at the end

 private:
  sha256_ctx ctx_;
};

}  // namespace bdatos_cmd
