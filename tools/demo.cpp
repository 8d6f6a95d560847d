// torvenia-demo: writes a set of demo books into a folder, always the same
// for a given working year: 300 members with their purchases, 150 articles
// and 400 internal expenses from 20 suppliers, about four fifths of the
// members' purchases as a shop that buys in what its members buy; and last
// year's register and expenses.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "demo_tablas.h"
#include "dos/calendario.h"
#include "dos/cp437.h"
#include "dos/texto437.h"
#include "idioma.h"
#include "libros/libros.h"

namespace {

using namespace demo;

// splitmix64: small, fast and the same on every platform.
struct Azar {
  uint64_t s;
  uint64_t Siguiente() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Entre(int a, int b) { return a + static_cast<int>(Siguiente() % uint64_t(b - a + 1)); }
  bool Uno(int de) { return Entre(1, de) == 1; }  // with a chance of 1 in `de`
  template <typename T, size_t N>
  const T& De(const T (&v)[N]) {
    return v[Siguiente() % N];
  }
};

[[noreturn]] void Falla(const std::string& s) {
  std::fprintf(stderr, "torvenia-demo: %s\n", s.c_str());
  std::exit(1);
}

// A text into a record field, at most `max` characters (what the screen
// lets one type); the rest of the field is zero.
template <size_t N>
void Pon(dos::Texto437<N>& campo, const dos::Cadena437& texto, size_t max) {
  if (texto.size() > max || texto.size() >= N)
    Falla(idioma::Txt(_("text too long for its field: %s"),
                      dos::Cp437ToUtf8(texto.Bytes().data(), texto.size()).c_str()));
  campo = texto;
}

// --------------------------------------------------------------- writing

template <typename R>
void Escribe(const std::string& carpeta, const std::string& nombre, const std::vector<R>& v) {
  const std::string ruta = carpeta + "/" + nombre;
  // A case-insensitive look-up: an old file under another spelling goes too,
  // or the record file library would open it.
  std::error_code ec;
  std::filesystem::directory_iterator it(carpeta, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() == nombre.size() &&
        std::equal(n.begin(), n.end(), nombre.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      std::error_code borrado;
      std::filesystem::remove(it->path(), borrado);
      if (borrado) Falla(it->path().string() + ": " + borrado.message());
    }
  }
  if (ec) Falla(carpeta + ": " + ec.message());
  BDatos b;
  if (b.AbrirReg(ruta.c_str(), sizeof(R)) != 0)
    Falla(ruta + ": " + dos::Cp437ToUtf8(b.cError, strnlen(b.cError, sizeof b.cError)));
  for (const R& r : v)
    if (b.InsReg(&r, b.Registros(), 1) != 0)
      Falla(ruta + ": " + dos::Cp437ToUtf8(b.cError, strnlen(b.cError, sizeof b.cError)));
  b.lError = 0;
  b.CerrarReg();
  if (b.lError != 0)
    Falla(ruta + ": " + dos::Cp437ToUtf8(b.cError, strnlen(b.cError, sizeof b.cError)));
  std::printf(_("%-14s %4s records\n"), nombre.c_str(),
              idioma::Miles(static_cast<int64_t>(v.size())).c_str());
}

// ------------------------------------------------------------- members

struct Persona {
  int32_t numero;
  dos::Cadena437 nombre, apellido, calle, piso;
  int16_t num;
};

// 340 people with the member numbers 1..340; this year's register holds 300
// of them, last year's 291.
std::vector<Persona> Personas() {
  Azar a{0x736f63696f73ull};
  std::vector<Persona> v;
  for (int32_t n = 1; n <= 340; ++n) {
    Persona p;
    p.numero = n;
    p.nombre = a.De(kNombres);
    const dos::Cadena437 ap1 = a.De(kApellidos), ap2 = a.De(kApellidos);
    p.apellido = (ap1 + " "_cp + ap2).size() <= 20 ? ap1 + " "_cp + ap2 : ap1;
    p.calle = a.De(kCalles);
    p.num = static_cast<int16_t>(a.Entre(1, 99));
    if (a.Uno(6)) {
      p.piso = kBajo;
    } else {
      p.piso = kPlantas[a.Entre(1, 8) - 1];
      if (!a.Uno(4)) p.piso += kPuertas[a.Entre(0, 3)];
    }
    v.push_back(p);
  }
  return v;
}

INFO_SOCIOS Registro(const Persona& p, Azar& a, int ano) {
  INFO_SOCIOS s{};
  s.NSocio = p.numero;
  Pon(s.Nombre, p.nombre, 15);
  Pon(s.Apellido, p.apellido, 20);
  Pon(s.Direccion, p.calle, 25);
  s.Num = p.num;
  Pon(s.Piso, p.piso, 4);
  // Four in five buy during the year: from once to about forty times.
  int n = 0;
  if (!a.Uno(5)) n = a.Uno(4) ? a.Entre(15, 40) : a.Entre(1, 14);
  std::vector<ComprasSocios> c;
  for (int i = 0; i < n; ++i) {
    ComprasSocios e{};
    e.mes = static_cast<uint8_t>(a.Entre(1, 12));
    e.dia = static_cast<uint8_t>(a.Entre(1, dos::DiasDelMes(e.mes, ano)));
    e.Cantidad = a.Uno(3) ? a.Entre(5, 60) * 25 : a.Entre(60, 900);
    c.push_back(e);
  }
  std::sort(c.begin(), c.end(), [](const ComprasSocios& x, const ComprasSocios& y) {
    return x.mes != y.mes ? x.mes < y.mes : x.dia < y.dia;
  });
  for (size_t i = 0; i < c.size(); ++i) s.CSocios[i] = c[i];
  s.NCompras = static_cast<int16_t>(n == 0 ? 1 : n);  // a blank purchase when none
  return s;
}

std::vector<INFO_SOCIOS> Socios(const std::vector<Persona>& gente, bool pasado, int ano) {
  Azar a{pasado ? 0x70617361646full : 0x61637475616cull};
  std::vector<INFO_SOCIOS> v;
  for (const Persona& p : gente) {
    // This year: everyone but the 40 who left (every eighth of the first
    // 320); last year: the first 320 but 30 who had not joined yet.
    const bool se_fue = p.numero <= 320 && p.numero % 8 == 5;
    const bool aun_no = p.numero % 11 == 4;
    if (pasado ? (p.numero > 320 || aun_no) : se_fue) continue;
    v.push_back(Registro(p, a, ano));
  }
  return v;
}

// ------------------------------------------------------------ price list

// The list in the order of the names, a..z folded as the program sorts
// them; the three sizes of an article stay together.
std::vector<INFO_ARTICULOS> Articulos() {
  Azar a{0x707265636961ull};
  std::vector<const Base*> bases;
  for (const Base& b : kArticulos) bases.push_back(&b);
  std::stable_sort(bases.begin(), bases.end(), [](const Base* x, const Base* y) {
    for (const char *p = x->nombre, *q = y->nombre;; ++p, ++q) {
      const auto f = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'a' && u <= 'z' ? u - 32 : u;
      };
      if (f(*p) != f(*q) || !*p) return f(*p) < f(*q);
    }
  });
  std::vector<INFO_ARTICULOS> v;
  for (const Base* pb : bases) {
    const Base& b = *pb;
    static const int kFactor[3] = {100, 190, 450};  // per cent of the smallest size's price
    for (int t = 0; t < 3; ++t) {
      INFO_ARTICULOS r{};
      Pon(r.Articulo, dos::Cadena437(b.nombre) + " "_cp + b.tamanos[t], 42);
      const int precio = (b.precio * kFactor[t] / 100 + a.Entre(0, 20)) / 5 * 5;
      r.Precio = precio;
      r.PrecioArt = precio * (85 + a.Entre(0, 8)) / 100 / 5 * 5;  // members pay less
      Pon(r.Ubicacion, b.sitio, 11);
      v.push_back(r);
    }
  }
  return v;
}

// -------------------------------------------------------------- expenses

// The purchases of a members register, month by month.
std::array<int64_t, 12> ComprasPorMes(const std::vector<INFO_SOCIOS>& socios) {
  std::array<int64_t, 12> meses{};
  for (const INFO_SOCIOS& s : socios)
    for (int i = 0; i < s.NCompras; ++i)
      if (s.CSocios[i].mes >= 1 && s.CSocios[i].mes <= 12)
        meses[s.CSocios[i].mes - 1] += s.CSocios[i].Cantidad;
  return meses;
}

// What the shop spends in a month buying in what its members buy, in per
// cent of their purchases: about four fifths, more in November, when it
// stocks up for Christmas, and less in December, when it sells that stock.
int Parte(int mes, Azar& a) {
  return mes == 11 ? a.Entre(102, 110) : mes == 12 ? a.Entre(62, 68) : a.Entre(74, 86);
}

// 400 lines of the year's expenses from the 20 suppliers, their prices set
// so that each month's sum is Parte of that month's members' purchases.
std::vector<INFO_PRECIOS> Gastos(int ano, const std::array<int64_t, 12>& compras,
                                 uint64_t semilla) {
  Azar a{semilla};
  std::vector<INFO_PRECIOS> v;
  for (int i = 0; i < 400; ++i) {
    INFO_PRECIOS g{};
    // Bread comes every week; the others now and then.
    const int prov = a.Uno(5) ? 16 : a.Entre(1, 20);
    g.Fecha.da_mon = static_cast<signed char>(a.Entre(1, 12));
    g.Fecha.da_day = static_cast<signed char>(a.Entre(1, dos::DiasDelMes(g.Fecha.da_mon, ano)));
    g.Fecha.da_year = static_cast<int16_t>(ano % 100);
    const int cual = a.Entre(0, 2);
    Pon(g.Articulo, kSuministros[prov - 1][cual], 24);
    g.Proveedor = static_cast<int16_t>(prov);
    const int base = kPrecioSuministro[prov - 1];
    g.Precio = (base * (90 + a.Entre(0, 25)) / 100 + cual * base / 10) / 5 * 5;
    g.Cantidades = static_cast<int16_t>(prov == 16 ? a.Entre(20, 80) : a.Entre(1, 12));
    v.push_back(g);
  }
  std::array<int64_t, 12> listado{};
  for (const INFO_PRECIOS& g : v) listado[g.Fecha.da_mon - 1] += int64_t{g.Precio} * g.Cantidades;
  for (int m = 0; m < 12; ++m) {
    if (listado[m] == 0) continue;
    const int64_t objetivo = compras[m] * Parte(m + 1, a) / 100;
    for (INFO_PRECIOS& g : v)
      if (g.Fecha.da_mon == m + 1)
        g.Precio = static_cast<int32_t>(
            std::max<int64_t>(5, (int64_t{g.Precio} * objetivo / listado[m] + 2) / 5 * 5));
  }
  std::stable_sort(v.begin(), v.end(), [](const INFO_PRECIOS& x, const INFO_PRECIOS& y) {
    return x.Fecha.da_mon != y.Fecha.da_mon ? x.Fecha.da_mon < y.Fecha.da_mon
                                            : x.Fecha.da_day < y.Fecha.da_day;
  });
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  idioma::Inicia();
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fputs(_("usage: torvenia-demo FOLDER [YEAR]\n"), stderr);
    return 2;
  }
  const std::string carpeta = argv[1];
  int ano;
  if (argc == 3) {
    char* fin = nullptr;
    const long v = std::strtol(argv[2], &fin, 10);
    if (!*argv[2] || *fin || v < 0 || v > 9999) {
      std::fprintf(stderr, _("torvenia-demo: %s is not a year\n"), argv[2]);
      return 2;
    }
    ano = static_cast<int>(v < 100 ? 2000 + v : v);
  } else {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &tm))
      Falla(idioma::Txt(_("cannot read the clock: %s"), std::strerror(errno)));
    ano = tm.tm_year + 1900;
  }
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) {
    std::fprintf(stderr, "torvenia-demo: %s: %s\n", carpeta.c_str(), ec.message().c_str());
    return 1;
  }

  const int aa = ano % 100, anterior = (aa + 99) % 100;
  char socios[32], pasados[32], gastos[32], gastos_pasados[32];
  std::snprintf(socios, sizeof socios, "Socios.%03d", aa);
  std::snprintf(pasados, sizeof pasados, "Socios.%03d", anterior);
  std::snprintf(gastos, sizeof gastos, "GastosI.%03d", aa);
  std::snprintf(gastos_pasados, sizeof gastos_pasados, "GastosI.%03d", anterior);

  const std::vector<Persona> gente = Personas();
  const std::vector<INFO_SOCIOS> este = Socios(gente, false, ano);
  const std::vector<INFO_SOCIOS> pasado = Socios(gente, true, ano - 1);
  std::printf(_("Demo books of the working year %02d in %s:\n"), aa, carpeta.c_str());
  Escribe(carpeta, socios, este);
  Escribe(carpeta, pasados, pasado);
  Escribe(carpeta, "Articulo.dbf", Articulos());
  Escribe(carpeta, gastos, Gastos(ano, ComprasPorMes(este), 0x676173746f73ull));
  Escribe(carpeta, gastos_pasados, Gastos(ano - 1, ComprasPorMes(pasado), 0x70617361646f73ull));
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    Falla(idioma::Txt(_("cannot write the standard output: %s"), std::strerror(errno)));
  return 0;
}
