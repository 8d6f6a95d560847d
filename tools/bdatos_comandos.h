// The bdatos command's subcommands and what they share. A subcommand is
// its entry, declared here and defined in its own bdatos_<name>.cpp, and a
// row of the table in bdatos.cpp. They share the exit statuses, the wrong
// arguments (bdatos.cpp, with the usage), and from bdatos_comun.cpp the
// messages on stderr, the standard output's state, the file read through
// the shared reader, the book opened for writing through the record file
// library, the clock, the two-digit years and the year rule of expense
// dates, and the texts of its records as UTF-8.
#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "dos/texto437.h"
#include "libros/lector.h"

class BDatos;

namespace bdatos_cmd {

// Exit statuses.
inline constexpr int kBien = 0;    // done; the file is sound
inline constexpr int kDanado = 1;  // the file is damaged, not a book, or in use
inline constexpr int kUso = 2;     // wrong arguments, or the file cannot be read or written

// The options a subcommand was given, of those its row of the table in
// bdatos.cpp lets it take, each with its value (empty for an option that
// takes none).
using Opciones = std::map<std::string, std::string>;
// The files the command line names, as many as the subcommand's row says.
using Ficheros = std::vector<std::string>;

// The subcommands' entries, one for each row of the table. Each returns the
// exit status.
int Info(const Ficheros& ficheros, const Opciones& opciones);
int Check(const Ficheros& ficheros, const Opciones& opciones);
int Export(const Ficheros& ficheros, const Opciones& opciones);  // --compras, --raw, --xlsx, -o
int Compact(const Ficheros& ficheros, const Opciones& opciones);
// BOOK FILE.csv; --replace, --append, --compras PURCHASES.csv
int Import(const Ficheros& ficheros, const Opciones& opciones);
// FOLDER (the books' folder); --year YY, -o FILE
int Informe(const Ficheros& ficheros, const Opciones& opciones);
int Copias(const Ficheros& ficheros, const Opciones& opciones);    // FOLDER
int Copia(const Ficheros& ficheros, const Opciones& opciones);     // FOLDER; -o FILE
int Restaura(const Ficheros& ficheros, const Opciones& opciones);  // COPY | ARCHIVE FOLDER
int Repara(const Ficheros& ficheros, const Opciones& opciones);    // BOOK

// Wrong arguments: the message and the usage on stderr; kUso.
int UsoMal(const std::string& s);

// A message on stderr, after the command's name.
void Queja(const std::string& s);
// The standard output's state once everything is written: `status`, or
// kUso, told, when it could not be written.
int Salida(int status);

// Opens `fichero` for reading through the shared reader and reads its
// header; false, told, when it cannot be opened or read.
bool AbreFichero(const std::string& fichero, libro::Fichero* f);
// AbreFichero, then every rule of the format checked into x; false, told,
// when the file cannot be opened or read to the end.
bool ExaminaFichero(const std::string& fichero, libro::Fichero* f, libro::Examen* x);
// A book opened for reading its records: kBien when the file is sound and
// holds one of the three books, which goes to *cual; else, told, kUso when
// it cannot be read, kDanado when it is damaged or not a book.
int AbreLibroSano(const std::string& fichero, libro::Fichero* f, libro::Libro* cual);
// What bdatos check says of a damaged file: its name and "damaged:", then
// a line for each fault.
std::string Danado(const libro::Fichero& f, const libro::Examen& x);
// Closes a file the command has read; false, told, when the system fails to.
bool CierraLectura(libro::Fichero* f, const std::string& fichero);
// The checks of `check` on a file, its faults reported on stderr: kBien when
// it is sound, kDanado when not, kUso when it cannot be read.
int Sano(const std::string& nombre);
// Why `b` could not open the book `nombre` for writing: kDanado, told, when
// another program holds its lock; else kUso with the reason.
int PorQueNoAbre(const std::string& nombre, const BDatos& b);
// Closes the book `b` has open: `status`, or kUso, told, when its changes
// could not be written to disk.
int CierraLibro(BDatos& b, const std::string& nombre, int status);
// Whether a journal (<book>.jrn) stands beside the book; false, told, when
// that cannot be found out. A book whose journal's name would be too long
// has none.
bool BuscaDiario(const std::string& nombre, bool* hay);

// The local date and time; false, told, when the clock cannot be read.
bool Hoy(std::tm* hoy);
// The current year's last two digits; false, told, when the clock cannot
// be read.
bool AnoActual(int* ahora);
// The full year of a file's two-digit year: up to ten years after the
// current one (`ahora`) it is this century, older it is the last one. In
// 2026: 00..36 are 2000..2036, 37..99 are 1937..1999.
int AnoCompleto(int aa, int ahora);

// The CSV columns of each book, in the order export writes them and by the
// names import looks for.
struct Columna {
  const char* nombre;
  bool calculada;  // computed by export: checked when present, not stored
};
inline constexpr Columna kColumnasSocios[] = {
    {"NSocio", false}, {"Nombre", false}, {"Apellido", false}, {"Direccion", false},
    {"Num", false},    {"Piso", false},   {"NCompras", true},  {"Total", true}};
inline constexpr Columna kColumnasCompras[] = {
    {"NSocio", false}, {"Fecha", false}, {"Cantidad", false}};
inline constexpr Columna kColumnasPrecios[] = {
    {"Articulo", false}, {"Precio", false}, {"Ubicacion", false}, {"PrecioArt", false}};
inline constexpr Columna kColumnasGastos[] = {{"Fecha", false},      {"Articulo", false},
                                              {"Proveedor", false},  {"Precio", false},
                                              {"Cantidades", false}, {"Total", true}};

// Code page 437 text of a field, up to its NUL or the end of the field, as
// UTF-8.
std::string Utf8(const char* campo, size_t n);

// The text of the last error of `b` (code page 437 in the class), as UTF-8.
std::string ErrorUtf8(const BDatos& b);

template <size_t N>
std::string Texto(const dos::Texto437<N>& campo) {
  return Utf8(campo.Bytes(), N);
}

}  // namespace bdatos_cmd
