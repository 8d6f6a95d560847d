// torvenia-demo: writes a set of demo books into a folder, always the same
// for a given working year: 300 members with their purchases, last year's
// register, 150 articles and 400 internal expenses from 20 suppliers.
#include <algorithm>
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
#include "dos/cp437.h"
#include "idioma.h"
#include "libros/libros.h"

namespace {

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

// A code page 437 text into a record field, at most `max` characters (what
// the screen lets one type); the rest of the field is zero.
template <size_t N>
void Pon(char (&campo)[N], const std::string& texto, size_t max) {
  if (texto.size() > max || texto.size() >= N)
    Falla(idioma::Txt(_("text too long for its field: %s"), texto.c_str()));
  std::memset(campo, 0, N);
  std::memcpy(campo, texto.data(), texto.size());
}

// ------------------------------------------------------------ the lists

const char* const kNombres[] = {
    "José"_cp,        "María"_cp,      "Begoña"_cp,   "Nuria",          "Carmen",
    "Francisco",      "Antonio",       "Manuel",      "Dolores",        "Pilar",
    "Concepción"_cp,  "Jesús"_cp,      "Ramón"_cp,    "Inés"_cp,        "Sofía"_cp,
    "Lucía"_cp,       "Martín"_cp,     "Andrés"_cp,   "Joaquín"_cp,     "Sebastián"_cp,
    "Rocío"_cp,       "Marisol",       "Montserrat",  "Encarnación"_cp, "Agustín"_cp,
    "Fermín"_cp,      "Rubén"_cp,      "Adrián"_cp,   "Iván"_cp,        "Raúl"_cp,
    "Noemí"_cp,       "Belén"_cp,      "Maite",       "Ainhoa",         "Julián"_cp,
    "Germán"_cp,      "Asunción"_cp,   "Remedios",    "Milagros",       "Elena",
    "Teresa",         "Cristina",      "Mónica"_cp,   "Verónica"_cp,    "Ana Belén"_cp,
    "José Luis"_cp,   "María José"_cp, "Juan Carlos", "Pedro",          "Tomás"_cp,
    "Nicolás"_cp,     "Víctor"_cp,     "Héctor"_cp,   "Gonzalo",        "Jorge",
    "Nerea",          "Yolanda",       "Susana",      "Patricia",       "Gema",
    "Jesús María"_cp, "Maribel",       "Iñaki"_cp,    "Eugenio",        "Begoña María"_cp,
};

const char* const kApellidos[] = {
    "García"_cp,    "Fernández"_cp, "González"_cp, "Rodríguez"_cp, "López"_cp,   "Martínez"_cp,
    "Sánchez"_cp,   "Pérez"_cp,     "Gómez"_cp,    "Martín"_cp,    "Jiménez"_cp, "Ruiz",
    "Hernández"_cp, "Díaz"_cp,      "Moreno",      "Muñoz"_cp,     "Romero",     "Alonso",
    "Gutiérrez"_cp, "Navarro",      "Torres",      "Domínguez"_cp, "Vázquez"_cp, "Ramos",
    "Gil",          "Ramírez"_cp,   "Serrano",     "Blanco",       "Molina",     "Morales",
    "Suárez"_cp,    "Ortega",       "Delgado",     "Castro",       "Ortiz",      "Rubio",
    "Marín"_cp,     "Sanz",         "Núñez"_cp,    "Iglesias",     "Medina",     "Garrido",
    "Cortés"_cp,    "Castillo",     "Santos",      "Lozano",       "Guerrero",   "Cano",
    "Prieto",       "Méndez"_cp,    "Calvo",       "Gallego",      "Vidal",      "León"_cp,
    "Márquez"_cp,   "Herrera",      "Peña"_cp,     "Flores",       "Cabrera",    "Vega",
    "Fuentes",      "Carrasco",     "Caballero",   "Reyes",        "Nieto",      "Pascual",
    "Herrero",      "Lorenzo",      "Montero",     "Hidalgo",      "Ibáñez"_cp,  "Ferrer",
    "Durán"_cp,     "Benítez"_cp,   "Mora",        "Vicente",      "Arias",      "Crespo",
    "Román"_cp,     "Pastor",       "Sáez"_cp,     "Velasco",      "Soler",      "Esteban",
    "Bravo",        "Ordóñez"_cp,   "Yáñez"_cp,    "Patiño"_cp,    "Cañete"_cp,  "Peñalver"_cp,
    "Muñiz"_cp,     "Galán"_cp,     "Ríos"_cp,     "Beltrán"_cp,   "Zamora",
};

const char* const kCalles[] = {
    "C/ Mayor",
    "C/ Real",
    "Avda. de España"_cp,
    "Pza. de la Constitución"_cp,
    "C/ San José"_cp,
    "C/ Nuestra Señora"_cp,
    "C/ Peñalara"_cp,
    "Avda. de Andalucía"_cp,
    "C/ Río Ebro"_cp,
    "Paseo de la Castellana",
    "C/ Alcalá"_cp,
    "C/ Núñez de Balboa"_cp,
    "C/ Cervantes",
    "C/ Góngora"_cp,
    "C/ García Lorca"_cp,
    "Ronda de Toledo",
    "C/ Doctor Fleming",
    "C/ Colón"_cp,
    "Travesía del Carmen"_cp,
    "C/ Ramón y Cajal"_cp,
    "Pza. Mayor",
    "C/ Ibáñez Martín"_cp,
    "C/ Peña Prieta"_cp,
    "Camino de la Fuente",
    "C/ Médico Sorolla"_cp,
    "C/ Escuelas Pías"_cp,
    "Avda. de la Estación"_cp,
    "C/ Cañada Real"_cp,
};

// 50 articles, each in three sizes: name, base price, place.
struct Base {
  const char* nombre;
  const char* tamanos[3];
  int precio;  // of the smallest size, for non-members
  const char* sitio;
};

const Base kArticulos[] = {
    {"Aceite de oliva virgen extra", {"1 l", "2 l", "5 l"}, 640, "Estante 1"},
    {"Aceite de girasol", {"1 l", "2 l", "5 l"}, 260, "Estante 1"},
    {"Vinagre de Jerez", {"250 ml", "500 ml", "1 l"}, 180, "Estante 1"},
    {"Arroz bomba", {"500 g", "1 kg", "5 kg"}, 290, "Estante 2"},
    {"Arroz largo", {"500 g", "1 kg", "5 kg"}, 120, "Estante 2"},
    {"Lentejas pardinas", {"500 g", "1 kg", "5 kg"}, 150, "Estante 2"},
    {"Garbanzos castellanos", {"500 g", "1 kg", "5 kg"}, 170, "Estante 2"},
    {"Alubias de León"_cp, {"500 g", "1 kg", "5 kg"}, 210, "Estante 2"},
    {"Harina de trigo", {"1 kg", "5 kg", "25 kg"}, 95, "Almacén A"_cp},
    {"Azúcar blanco"_cp, {"1 kg", "5 kg", "25 kg"}, 125, "Almacén A"_cp},
    {"Sal marina", {"1 kg", "5 kg", "25 kg"}, 45, "Almacén A"_cp},
    {"Café molido natural"_cp, {"250 g", "500 g", "1 kg"}, 330, "Estante 3"},
    {"Café en grano"_cp, {"250 g", "500 g", "1 kg"}, 360, "Estante 3"},
    {"Té verde"_cp, {"20 bolsitas", "50 bolsitas", "100 bolsitas"}, 190, "Estante 3"},
    {"Manzanilla", {"20 bolsitas", "50 bolsitas", "100 bolsitas"}, 140, "Estante 3"},
    {"Cacao en polvo", {"250 g", "500 g", "1 kg"}, 270, "Estante 3"},
    {"Galletas María"_cp, {"200 g", "800 g", "1,6 kg"}, 110, "Estante 4"},
    {"Magdalenas caseras", {"6 uds.", "12 uds.", "24 uds."}, 160, "Estante 4"},
    {"Turrón de Jijona"_cp, {"150 g", "300 g", "1 kg"}, 420, "Estante 4"},
    {"Mazapán de Toledo"_cp, {"200 g", "500 g", "1 kg"}, 380, "Estante 4"},
    {"Leche entera", {"1 l", "pack 2 l", "pack 6 l"}, 98, "Cámara 1"_cp},
    {"Leche desnatada", {"1 l", "pack 2 l", "pack 6 l"}, 95, "Cámara 1"_cp},
    {"Yogur natural", {"4 uds.", "8 uds.", "16 uds."}, 130, "Cámara 1"_cp},
    {"Queso manchego curado", {"250 g", "500 g", "1 kg"}, 690, "Cámara 2"_cp},
    {"Queso de Burgos", {"250 g", "500 g", "1 kg"}, 310, "Cámara 2"_cp},
    {"Mantequilla", {"250 g", "500 g", "1 kg"}, 240, "Cámara 2"_cp},
    {"Jamón serrano", {"100 g", "250 g", "1 kg"}, 450, "Cámara 2"_cp},
    {"Chorizo de León"_cp, {"250 g", "500 g", "1 kg"}, 380, "Cámara 2"_cp},
    {"Huevos camperos", {"6 uds.", "12 uds.", "30 uds."}, 170, "Cámara 1"_cp},
    {"Atún en aceite", {"lata 80 g", "pack 3 latas", "lata 900 g"}, 140, "Estante 5"},
    {"Sardinas en escabeche", {"lata 120 g", "pack 3 latas", "lata 1 kg"}, 120, "Estante 5"},
    {"Mejillones en escabeche", {"lata 120 g", "pack 3 latas", "lata 1 kg"}, 160, "Estante 5"},
    {"Tomate triturado", {"400 g", "800 g", "lata 3 kg"}, 70, "Estante 5"},
    {"Pimientos del piquillo", {"250 g", "500 g", "lata 3 kg"}, 230, "Estante 5"},
    {"Espárragos de Navarra"_cp, {"250 g", "500 g", "lata 3 kg"}, 350, "Estante 5"},
    {"Aceitunas aliñadas"_cp, {"350 g", "1 kg", "3 kg"}, 150, "Estante 6"},
    {"Miel de romero", {"250 g", "500 g", "1 kg"}, 390, "Estante 6"},
    {"Mermelada de fresa", {"250 g", "500 g", "1 kg"}, 175, "Estante 6"},
    {"Piñones"_cp, {"100 g", "250 g", "1 kg"}, 520, "Estante 6"},
    {"Almendra marcona", {"200 g", "500 g", "1 kg"}, 410, "Estante 6"},
    {"Pan de molde", {"450 g", "700 g", "1 kg"}, 150, "Mostrador"},
    {"Pan de pueblo", {"250 g", "500 g", "1 kg"}, 90, "Mostrador"},
    {"Vino tinto de Rioja", {"75 cl", "1,5 l", "caja 6 bot."}, 480, "Bodega"},
    {"Vino blanco de Rueda", {"75 cl", "1,5 l", "caja 6 bot."}, 420, "Bodega"},
    {"Cava brut", {"75 cl", "1,5 l", "caja 6 bot."}, 560, "Bodega"},
    {"Sidra natural", {"70 cl", "1,5 l", "caja 6 bot."}, 210, "Bodega"},
    {"Agua mineral", {"1,5 l", "garrafa 5 l", "pack 6 x 1,5 l"}, 40, "Almacén B"_cp},
    {"Zumo de naranja", {"1 l", "pack 2 l", "pack 6 l"}, 135, "Almacén B"_cp},
    {"Jabón de Marsella"_cp, {"1 pastilla", "3 pastillas", "6 pastillas"}, 85, "Almacén B"_cp},
    {"Detergente en polvo", {"1 kg", "3 kg", "10 kg"}, 290, "Almacén B"_cp},
};

// What each supplier sells to the shop, as the expenses book names it.
const char* const kSuministros[20][3] = {
    {"Aceite oliva garrafa 5l", "Aceite girasol 5 l", "Vinagre Jerez caja"},
    {"Harina de trigo 25 kg", "Azúcar saco 25 kg"_cp, "Sal saco 25 kg"},
    {"Arroz bomba saco", "Arroz largo saco", "Lentejas saco 5 kg"},
    {"Garbanzos saco 5 kg", "Alubias León saco"_cp, "Legumbre surtida"},
    {"Café grano saco 5 kg"_cp, "Té verde caja"_cp, "Cacao caja 6 kg"},
    {"Galletas María caja"_cp, "Magdalenas bandeja", "Bizcochos caja"},
    {"Leche entera caja", "Leche desnatada caja", "Yogures caja 48"},
    {"Queso manchego pieza", "Queso de Burgos caja", "Mantequilla caja"},
    {"Jamón serrano pieza"_cp, "Chorizo de León"_cp, "Lomo embuchado"},
    {"Huevos camperos 30 doc.", "Huevos docena", "Huevos de codorniz"},
    {"Atún lata caja 48"_cp, "Sardinas caja 48", "Mejillones caja 48"},
    {"Tomate triturado caja", "Piquillos caja 12", "Espárragos caja 12"_cp},
    {"Aceitunas cubo 3 kg", "Encurtidos surtidos", "Alcaparras tarro"},
    {"Miel romero caja 12", "Mermelada caja 12", "Membrillo caja"},
    {"Piñones bolsa 1 kg"_cp, "Almendra bolsa 1 kg", "Nueces saco 5 kg"},
    {"Pan de pueblo", "Pan de molde", "Bollería surtida"_cp},
    {"Vino Rioja caja 6", "Vino Rueda caja 6", "Cava brut caja 6"},
    {"Agua mineral palé"_cp, "Zumos caja 12", "Sidra caja 12"},
    {"Jabón Marsella caja"_cp, "Detergente saco", "Lejía garrafa"_cp},
    {"Bolsas de papel", "Rollos de caja", "Material de limpieza"},
};
const int kPrecioSuministro[20] = {2900, 1800, 2400, 2100, 6400, 1500, 1150, 5200, 9800, 1900,
                                   5600, 2300, 1400, 2800, 4300, 85,   2600, 1700, 2200, 950};

int DiasDelMes(int mes, int ano) {
  static const int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bisiesto = ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0);
  return mes == 2 && bisiesto ? 29 : kDias[mes - 1];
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
  if (b.AbrirReg(ruta.c_str(), sizeof(R)) != 0) Falla(ruta + ": " + b.cError);
  for (const R& r : v)
    if (b.InsReg(&r, b.Registros(), 1) != 0) Falla(ruta + ": " + b.cError);
  b.lError = 0;
  b.CerrarReg();
  if (b.lError != 0) Falla(ruta + ": " + b.cError);
  std::printf(_("%-14s %4s records\n"), nombre.c_str(),
              idioma::Miles(static_cast<int64_t>(v.size())).c_str());
}

// ------------------------------------------------------------- members

struct Persona {
  int32_t numero;
  std::string nombre, apellido, calle, piso;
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
    const std::string ap1 = a.De(kApellidos), ap2 = a.De(kApellidos);
    p.apellido = (ap1 + " " + ap2).size() <= 20 ? ap1 + " " + ap2 : ap1;
    p.calle = a.De(kCalles);
    p.num = static_cast<int16_t>(a.Entre(1, 99));
    if (a.Uno(6)) {
      p.piso = "Bajo";
    } else {
      p.piso = std::to_string(a.Entre(1, 8)) + "\xA7";  // º
      if (!a.Uno(4)) p.piso += static_cast<char>('A' + a.Entre(0, 3));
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
    e.dia = static_cast<uint8_t>(a.Entre(1, DiasDelMes(e.mes, ano)));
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
      Pon(r.Articulo, std::string(b.nombre) + " " + b.tamanos[t], 42);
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

std::vector<INFO_PRECIOS> Gastos(int ano) {
  Azar a{0x676173746f73ull};
  std::vector<INFO_PRECIOS> v;
  for (int i = 0; i < 400; ++i) {
    INFO_PRECIOS g{};
    // Bread comes every week; the others now and then.
    const int prov = a.Uno(5) ? 16 : a.Entre(1, 20);
    g.Fecha.da_mon = static_cast<signed char>(a.Entre(1, 12));
    g.Fecha.da_day = static_cast<signed char>(a.Entre(1, DiasDelMes(g.Fecha.da_mon, ano)));
    g.Fecha.da_year = static_cast<int16_t>(ano % 100);
    const int cual = a.Entre(0, 2);
    Pon(g.Articulo, kSuministros[prov - 1][cual], 24);
    g.Proveedor = static_cast<int16_t>(prov);
    const int base = kPrecioSuministro[prov - 1];
    g.Precio = (base * (90 + a.Entre(0, 25)) / 100 + cual * base / 10) / 5 * 5;
    g.Cantidades = static_cast<int16_t>(prov == 16 ? a.Entre(20, 80) : a.Entre(1, 12));
    v.push_back(g);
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
  char socios[32], pasados[32], gastos[32];
  std::snprintf(socios, sizeof socios, "Socios.%03d", aa);
  std::snprintf(pasados, sizeof pasados, "Socios.%03d", anterior);
  std::snprintf(gastos, sizeof gastos, "GastosI.%03d", aa);

  const std::vector<Persona> gente = Personas();
  std::printf(_("Demo books of the working year %02d in %s:\n"), aa, carpeta.c_str());
  Escribe(carpeta, socios, Socios(gente, false, ano));
  Escribe(carpeta, pasados, Socios(gente, true, ano - 1));
  Escribe(carpeta, "Articulo.dbf", Articulos());
  Escribe(carpeta, gastos, Gastos(ano));
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    Falla(idioma::Txt(_("cannot write the standard output: %s"), std::strerror(errno)));
  return 0;
}
