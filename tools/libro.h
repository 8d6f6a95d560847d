// A record file read directly, without BDatos and never for writing: its
// header, its index entries and its records, the check of every rule of the
// format, and which of the program's books it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bdatos.h"

enum class Libro { kDesconocido, kSocios, kPrecios, kGastos };

// The book of a file: by its record size, which tells the three books
// apart; the name (Socios.NNN, GastosI.NNN, Articulo.dbf) only adds the
// working year it carries.
Libro QueLibro(int32_t sizereg);
const char* NombreLibro(Libro l);
// The working year in a name of the form Socios.NNN or GastosI.NNN (any
// case), or -1.
int AnoDelNombre(const std::string& fichero);

struct Fichero {
  std::string nombre;  // as found on disk (names match without regard to case)
  int fd = -1;
  int64_t longitud = 0;
  Header cab{};
  bool cabecera = false;  // the file is long enough to hold a header
};

// Opens a file for reading only. False, with the reason in `error`, when it
// cannot be opened or read.
bool AbreLectura(const std::string& fichero, Fichero* f, std::string* error);
void Cierra(Fichero* f);

// Whole slots the file holds after its header (0 when the record size is
// not a valid one).
int64_t SlotsEnFichero(const Fichero& f);

// Every rule of the format the file breaks, one line each; empty for a
// sound file. False when the file could not be read to the end.
bool Examina(const Fichero& f, std::vector<std::string>* fallos, std::string* error);

// Exactly n bytes at off.
bool LeeEn(const Fichero& f, void* buf, size_t n, int64_t off);
// The record at logical position k of a sound file into buf (SizeReg bytes).
bool LeeRegistro(const Fichero& f, int32_t k, void* buf);
