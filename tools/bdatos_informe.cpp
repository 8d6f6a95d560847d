// bdatos informe: the year's books of a folder as one HTML page (the sums
// in informe_sumas, the page in informe_html). The books are only read, as
// bdatos export reads them, so it can run while the program has one open; a
// damaged book stops it with what bdatos check says of it. The page goes to
// the standard output, or with -o into a temporary file beside FILE that
// takes FILE's name once whole.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bdatos_comandos.h"
#include "dos/nombres.h"
#include "idioma.h"
#include "informe_fichero.h"
#include "informe_html.h"
#include "informe_sumas.h"
#include "libros/formato_fichero.h"
#include "libros/lector.h"
#include "libros/libros.h"

namespace bdatos_cmd {

using libro::Fichero;
using libro::Libro;

namespace {

// The base name of a path.
std::string Base(const std::string& ruta) {
  const auto barra = ruta.rfind('/');
  return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

// A book's bytes read a window at a time, so that its records, read one
// by one in logical order, cost no system call each.
struct Ventana {
  const Fichero& f;
  int64_t fin;  // the end of the file's whole slots
  std::vector<uint8_t> bytes;
  int64_t desde = 0;

  // n bytes at off; false, with errno, when they cannot be read.
  bool Lee(void* buf, size_t n, int64_t off) {
    const auto largo = static_cast<int64_t>(n);
    if (off < desde || off + largo > desde + static_cast<int64_t>(bytes.size())) {
      constexpr int64_t kVentana = 1 << 20;
      const int64_t hasta = std::min(fin, off + std::max(kVentana, largo));
      if (hasta < off + largo) return libro::LeeEn(f, buf, n, off);  // past the slots
      bytes.resize(static_cast<size_t>(hasta - off));
      if (!libro::LeeEn(f, bytes.data(), bytes.size(), off)) {
        bytes.clear();
        return false;
      }
      desde = off;
    }
    std::memcpy(buf, bytes.data() + (off - desde), n);
    return true;
  }

  // The record at logical position k, as libro::LeeRegistro reads it.
  bool Registro(int32_t k, void* buf) {
    const int32_t S = f.cab.SizeReg;
    uint8_t e[libro::kEntrada];
    return Lee(e, sizeof e, libro::PosSlot(S, k)) &&
           Lee(buf, static_cast<size_t>(S),
               libro::PosArea(S, libro::Lee32(e + libro::kPosNumeroArea)));
  }
};

// Reads the book `nombre` of the folder, if it is there, handing each
// record's bytes to `registro`: kBien when it is missing (l->hay false) or
// read whole; else, told, kUso when it cannot be read, kDanado when it is
// damaged or holds another book.
int LeeLibro(const std::string& carpeta, const std::string& nombre, Libro esperado,
             informe::Libro* l, const std::function<void(const char*)>& registro) {
  const std::string ruta = carpeta == "."           ? nombre
                           : carpeta.ends_with('/') ? carpeta + nombre
                                                    : carpeta + "/" + nombre;
  l->fichero = nombre;
  l->hay = dos::file_exists(ruta);
  if (!l->hay) return kBien;
  Fichero f;
  libro::Examen x;
  if (!ExaminaFichero(ruta, &f, &x)) return kUso;
  if (!x.fallos.empty()) {
    std::fputs(Danado(f, x).c_str(), stderr);
    return kDanado;
  }
  if (libro::QueLibro(f.cab.SizeReg) != esperado) {
    Queja(idioma::Txt(_("%s: record size %s is not the %s's"), f.nombre.c_str(),
                      idioma::Miles(f.cab.SizeReg).c_str(), libro::NombreLibro(esperado)));
    return kDanado;
  }
  l->fichero = Base(f.nombre);
  std::vector<char> buf(static_cast<size_t>(f.cab.SizeReg));
  Ventana v{f, libro::PosSlot(f.cab.SizeReg, libro::SlotsEnFichero(f)), {}};
  for (int32_t k = 0; k < f.cab.NRegistros; ++k) {
    if (!v.Registro(k, buf.data())) {
      Queja(idioma::Txt(_("%s: cannot read record %s: %s"), f.nombre.c_str(),
                        idioma::Miles(k).c_str(), std::strerror(errno)));
      return kUso;
    }
    registro(buf.data());
  }
  if (!CierraLectura(&f, ruta) || !BuscaDiario(f.nombre, &l->diario)) return kUso;
  return kBien;
}

template <class R, class Suma>
std::function<void(const char*)> Sumando(Suma* s) {
  return [s](const char* bytes) {
    R r;
    std::memcpy(&r, bytes, sizeof r);
    informe::Anade(s, r);
  };
}

// Whether `s` is UTF-8 text of no control character.
bool Utf8Valido(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (n == 0 || i + n > s.size() || b < 0x20 || b == 0x7F) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The two digits of --year; false when `v` is not 0 to 99.
bool LeeAno(const std::string& v, int* aa) {
  if (v.empty() || v.size() > 2) return false;
  *aa = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    *aa = *aa * 10 + (c - '0');
  }
  return true;
}

}  // namespace

int Informe(const Ficheros& ficheros, const Opciones& opciones) {
  const std::string& carpeta = ficheros[0];
  std::tm hoy{};
  if (!Hoy(&hoy)) return kUso;
  const int ahora = (hoy.tm_year + 1900) % 100;
  int aa = ahora;
  if (const auto o = opciones.find("--year"); o != opciones.end() && !LeeAno(o->second, &aa))
    return UsoMal(idioma::Txt(_("--year takes the working year's two digits, 0 to 99, not %s"),
                              o->second.c_str()));
  const auto o = opciones.find("-o");
  if (o != opciones.end() && o->second.empty()) return UsoMal(_("-o needs a file name"));
  std::string moneda;
  if (const auto m = opciones.find("--moneda"); m != opciones.end()) {
    moneda = m->second;
    if (moneda.empty() || moneda.size() > 16 || !Utf8Valido(moneda))
      return UsoMal(_("--moneda takes a sign of 1 to 16 bytes of UTF-8, such as EUR or €"));
  }

  struct stat st;
  if (::stat(carpeta.c_str(), &st) != 0) {
    Queja(carpeta + ": " + std::strerror(errno));
    return kUso;
  }
  if (!S_ISDIR(st.st_mode)) {
    Queja(idioma::Txt(_("%s: not a folder"), carpeta.c_str()));
    return kUso;
  }

  informe::Informe datos;
  datos.ano = AnoCompleto(aa, ahora);
  datos.carpeta = carpeta;
  datos.moneda = moneda;
  char fecha[48], socios[32], gastos[32];
  std::snprintf(fecha, sizeof fecha, "%02d-%02d-%04d", hoy.tm_mday, hoy.tm_mon + 1,
                hoy.tm_year + 1900);
  std::snprintf(socios, sizeof socios, "Socios.%03d", aa);
  std::snprintf(gastos, sizeof gastos, "GastosI.%03d", aa);
  datos.fecha = fecha;
  datos.gastos.aa = aa;

  if (const int r = LeeLibro(carpeta, socios, Libro::kSocios, &datos.libro_socios,
                             Sumando<INFO_SOCIOS>(&datos.compras));
      r != kBien)
    return r;
  if (const int r = LeeLibro(carpeta, gastos, Libro::kGastos, &datos.libro_gastos,
                             Sumando<INFO_PRECIOS>(&datos.gastos));
      r != kBien)
    return r;
  if (const int r = LeeLibro(carpeta, "Articulo.dbf", Libro::kPrecios, &datos.libro_precios,
                             Sumando<INFO_ARTICULOS>(&datos.precios));
      r != kBien)
    return r;
  // Last year's members register and expenses, where they are there.
  const int antes = (aa + 99) % 100;
  informe::Anterior& anterior = datos.anterior;
  anterior.ano = datos.ano - 1;
  anterior.gastos.aa = antes;
  std::snprintf(socios, sizeof socios, "Socios.%03d", antes);
  std::snprintf(gastos, sizeof gastos, "GastosI.%03d", antes);
  if (const int r = LeeLibro(carpeta, socios, Libro::kSocios, &anterior.libro_socios,
                             Sumando<INFO_SOCIOS>(&anterior.compras));
      r != kBien)
    return r;
  if (const int r = LeeLibro(carpeta, gastos, Libro::kGastos, &anterior.libro_gastos,
                             Sumando<INFO_PRECIOS>(&anterior.gastos));
      r != kBien)
    return r;
  informe::Cierra(&anterior.compras);
  informe::Cierra(&anterior.gastos);
  std::snprintf(socios, sizeof socios, "Socios.%03d", aa);
  std::snprintf(gastos, sizeof gastos, "GastosI.%03d", aa);

  if (!datos.libro_socios.hay && !datos.libro_gastos.hay && !datos.libro_precios.hay) {
    Queja(idioma::Txt(_("%s: none of the year's books is there (%s, %s, Articulo.dbf)"),
                      carpeta.c_str(), socios, gastos));
    return kUso;
  }
  informe::Cierra(&datos.compras);
  informe::Cierra(&datos.gastos);
  informe::Cierra(&datos.precios);

  const std::string pagina = informe::Pagina(datos);
  if (o != opciones.end()) {
    const std::string mal = informe::EscribeFichero(o->second, pagina);
    if (mal.empty()) return kBien;
    Queja(mal);
    return kUso;
  }
  if (std::fwrite(pagina.data(), 1, pagina.size(), stdout) != pagina.size()) return Salida(kUso);
  return Salida(kBien);
}

}  // namespace bdatos_cmd
