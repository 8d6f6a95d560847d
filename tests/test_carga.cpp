// Large books: 50 000 members, 100 000 articles, 100 000 expenses. Each is
// written byte for byte as a sound record file, then driven through its
// screen; every command is timed from the moment its key is delivered to
// the moment the screen waits for the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ano.h"
#include "gastos.h"
#include "kit/raton.h"
#include "libros/construye.h"
#include "libros/lector.h"
#include "libros/libros.h"
#include "pc/backend.h"
#include "pc/script.h"
#include "precios.h"
#include "socios.h"
#include "support.h"

namespace {

using testing_support::InTempDir;
using Reloj = std::chrono::steady_clock;
namespace k = pc::key;
constexpr int kF1 = k::kF1;  // a key that closes a notice and means nothing after it

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizado = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizado = true;
#else
constexpr bool kSanitizado = false;
#endif
#else
constexpr bool kSanitizado = false;
#endif

// What every command must stay under, but the sorts and the roll-over.
// Under the sanitizers the figures are measured but only a gross slowness
// fails.
constexpr double kLimite = kSanitizado ? 5.0 : 1.0;
// The sorts and the roll-over take seconds today; they are reported, and
// held only to finishing.
constexpr double kLimiteLento = 60.0;
bool Lento(const std::string& nombre) {
  return nombre.rfind("ordenar", 0) == 0 || nombre == "pasar_de_ano";
}

// One step of the user: its keys, and the name its time is reported under
// (empty: not reported).
struct Paso {
  std::string nombre;
  std::vector<uint8_t> teclas;
};

struct Medida {
  std::string nombre;
  double segundos;
};

// A scripted keyboard that times each step.
class Cronometro : public pc::Backend {
 public:
  std::deque<Paso> pasos;
  std::vector<Medida> medidas;
  std::string midiendo = "entrada";  // the screen's entry is timed too
  Reloj::time_point desde = Reloj::now();

  void fetch(bool block) override {
    if (!block) return;
    const double s = std::chrono::duration<double>(Reloj::now() - desde).count();
    if (!midiendo.empty()) medidas.push_back({midiendo, s});
    if (pasos.empty()) throw pc::script::Ended();
    Paso p = std::move(pasos.front());
    pasos.pop_front();
    midiendo = p.nombre;
    for (uint8_t c : p.teclas) pc::push_key(c);
    desde = Reloj::now();
  }
  void present() override {}
  void bell() override {}
  void sleep_ms(int) override {}
  pc::Date today() override { return pc::Date{2026, 12, 21}; }
  bool has_mouse() override { return false; }
  void show_pointer(bool) override {}

  // The screen returned: the step in course ends here.
  void Termina() {
    if (!midiendo.empty())
      medidas.push_back({midiendo, std::chrono::duration<double>(Reloj::now() - desde).count()});
    midiendo.clear();
  }

  void Tecla(int c, const std::string& nombre = "") { pasos.push_back({nombre, {uint8_t(c)}}); }
  void Ext(int scan, const std::string& nombre = "") {
    pasos.push_back({nombre, {0, static_cast<uint8_t>(scan)}});
  }
  void Alt(char letra, const std::string& nombre = "") { Ext(k::alt_scan(letra), nombre); }
  void Texto(const std::string& s) {
    for (char c : s) Tecla(static_cast<unsigned char>(c));
  }
};

// Deterministic, well spread numbers.
uint32_t Mezcla(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

constexpr int32_t kSocios = 50000;
constexpr int32_t kArticulos = 100000;
constexpr int32_t kGastos = 100000;

void EscribeLibro(const char* nombre, const std::vector<uint8_t>& f) {
  ASSERT_TRUE(libro::EscribeFichero(nombre, f.data(), f.size()));
}

void CreaSocios(const char* nombre) {
  EscribeLibro(nombre, libro::Construye(sizeof(INFO_SOCIOS), kSocios, 0, [](int32_t n, uint8_t* r) {
                 INFO_SOCIOS s{};
                 const uint32_t h = Mezcla(static_cast<uint32_t>(n));
                 s.NSocio = n + 1;
                 std::snprintf(s.Nombre.Bytes(), sizeof s.Nombre, "N%08u", h % 100000000u);
                 std::snprintf(s.Apellido.Bytes(), sizeof s.Apellido, "Apellido%06d", n);
                 std::snprintf(s.Direccion.Bytes(), sizeof s.Direccion, "Calle %u", h % 997);
                 s.Num = static_cast<int16_t>(h % 300);
                 std::snprintf(s.Piso.Bytes(), sizeof s.Piso, "%uA", h % 9);
                 s.NCompras = 13;
                 for (int i = 0; i < 12; ++i) {
                   s.CSocios[i] = ComprasSocios{static_cast<uint8_t>(1 + i * 2),
                                                static_cast<uint8_t>(1 + i), 100 + i};
                 }
                 std::memcpy(r, &s, sizeof s);
               }));
}

std::string NombreArticulo(int32_t n) {
  char s[46];
  std::snprintf(s, sizeof s, "Articulo %08u-%06d",
                Mezcla(static_cast<uint32_t>(n) + 77) % 100000000u, n);
  return s;
}

void CreaArticulos() {
  EscribeLibro("Articulo.dbf",
               libro::Construye(sizeof(INFO_ARTICULOS), kArticulos, 0, [](int32_t n, uint8_t* r) {
                 INFO_ARTICULOS a{};
                 const uint32_t h = Mezcla(static_cast<uint32_t>(n) + 77);
                 std::snprintf(a.Articulo.Bytes(), sizeof a.Articulo, "%s",
                               NombreArticulo(n).c_str());
                 a.Precio = static_cast<int32_t>(h % 100000);
                 std::snprintf(a.Ubicacion.Bytes(), sizeof a.Ubicacion, "Estante %u", h % 500);
                 a.PrecioArt = a.Precio - a.Precio / 10;
                 std::memcpy(r, &a, sizeof a);
               }));
}

void CreaGastos() {
  EscribeLibro("GastosI.026",
               libro::Construye(sizeof(INFO_PRECIOS), kGastos, 0, [](int32_t n, uint8_t* r) {
                 INFO_PRECIOS g{};
                 const uint32_t h = Mezcla(static_cast<uint32_t>(n) + 991);
                 g.Fecha = date{26, static_cast<signed char>(1 + h % 28),
                                static_cast<signed char>(1 + (h >> 8) % 12)};
                 std::snprintf(g.Articulo.Bytes(), sizeof g.Articulo, "Compra %06d", n);
                 g.Proveedor = static_cast<int16_t>(h % 50);
                 g.Precio = static_cast<int32_t>(h % 5000);
                 g.Cantidades = static_cast<int16_t>(1 + h % 20);
                 std::memcpy(r, &g, sizeof g);
               }));
}

// The book is sound and holds `n` records.
void CompruebaLibro(const char* nombre, int32_t tamano, int32_t n) {
  const libro::Estado e = libro::Examina(libro::LeeFichero(nombre), tamano);
  EXPECT_TRUE(e.sana) << nombre << ": " << e.motivo;
  EXPECT_EQ(e.N, n) << nombre;
}

class Carga : public InTempDir {
 protected:
  Cronometro c;
  void SetUp() override {
    InTempDir::SetUp();
    pc::set_backend(&c);
    pc::reset_console();
    RATON = 0;
  }
  // Runs the screen until it returns or the steps run out.
  void Corre(const std::function<void()>& pantalla) {
    c.desde = Reloj::now();
    try {
      pantalla();
    } catch (const pc::script::Ended&) {
      ADD_FAILURE() << "the screen did not return to the menu";
    }
    c.Termina();
  }
  // Every figure is printed and held to its limit.
  void Informa(const char* libro) {
    for (const Medida& m : c.medidas) {
      std::printf("carga %-8s %-28s %8.3f s\n", libro, m.nombre.c_str(), m.segundos);
      RecordProperty(std::string(libro) + "." + m.nombre, std::to_string(m.segundos));
      EXPECT_LT(m.segundos, Lento(m.nombre) ? kLimiteLento : kLimite) << libro << " " << m.nombre;
    }
  }
  bool Medido(const std::string& nombre) const {
    for (const Medida& m : c.medidas)
      if (m.nombre == nombre) return true;
    return false;
  }
};

TEST_F(Carga, FiftyThousandMembersOpenPageSearchSortTrackAndRollOver) {
  CreaSocios("Socios.026");
  c.Ext(k::kPgDn, "pagina_siguiente");
  c.Ext(k::kEnd, "fin");
  c.Ext(k::kPgUp, "pagina_anterior");
  c.Ext(k::kHome, "inicio");
  // The surname of the member near the end, through the search form.
  c.Alt('B', "abrir_busqueda");
  c.Tecla(k::kTab);
  c.Tecla(k::kTab);
  c.Texto("Apellido049990");
  c.Tecla(k::kEnter);
  c.Alt('A', "buscar_apellido");
  c.Ext(k::kDel, "repetir_busqueda");  // no other match: the notice
  c.Ext(kF1);                          // closes it, and means nothing to the table after
  c.Alt('S', "estadisticas");
  c.Ext(kF1);
  c.Alt('R', "abrir_orden");
  c.Tecla('2', "ordenar_nombre");
  c.Ext(k::kEnd, "fin_tras_ordenar");
  c.Alt('M', "salir");
  Corre(GestionSocios);
  EXPECT_TRUE(Medido("buscar_apellido"));
  CompruebaLibro("Socios.026", sizeof(INFO_SOCIOS), kSocios);

  // The names are in order now.
  {
    const std::vector<uint8_t> f = libro::LeeFichero("Socios.026");
    const libro::Estado e = libro::Examina(f, sizeof(INFO_SOCIOS));
    ASSERT_TRUE(e.sana);
    for (int32_t n = 1; n < e.N; n += 997) {
      INFO_SOCIOS a, b;
      std::memcpy(&a, e.Registro(f, n - 1), sizeof a);
      std::memcpy(&b, e.Registro(f, n), sizeof b);
      EXPECT_LE(std::strcmp(a.Nombre.Bytes(), b.Nombre.Bytes()), 0) << n;
    }
  }

  Informa("socios");

  // The roll-over into the next year, from the working-year dialog.
  c.medidas.clear();
  c.midiendo.clear();
  c.Tecla(k::kBackspace);
  c.Tecla('7', "ano_27");
  c.Tecla(k::kEnter);
  c.Alt('A', "pasar_de_ano");
  c.desde = Reloj::now();
  PideAnoActual();
  c.Termina();
  EXPECT_EQ(AnoActual, 27);
  CompruebaLibro("socios.027", sizeof(INFO_SOCIOS), kSocios);
  Informa("socios");
}

TEST_F(Carga, HundredThousandArticlesOpenPageSearchAndSort) {
  CreaArticulos();
  c.Ext(k::kPgDn, "pagina_siguiente");
  c.Ext(k::kEnd, "fin");
  c.Ext(k::kPgUp, "pagina_anterior");
  c.Ext(k::kHome, "inicio");
  c.Tecla(6, "abrir_busqueda");  // Ctrl-F
  c.Texto(NombreArticulo(kArticulos - 10));
  c.Tecla(k::kEnter);
  c.Alt('A', "buscar_nombre");
  c.Ext(k::kDel, "repetir_busqueda");  // no other match: the notice
  c.Ext(kF1);
  c.Ext(k::kIns, "repetir_atras");
  c.Ext(kF1);
  c.Alt('O', "abrir_orden");
  c.Tecla('2', "ordenar_nombre");
  c.Alt('O');
  c.Tecla('3', "ordenar_precio");
  c.Ext(k::kEnd, "fin_tras_ordenar");
  c.Alt('I', "insertar");
  c.Alt('M', "salir");
  Corre(ListaPrecios);
  EXPECT_TRUE(Medido("buscar_nombre"));
  CompruebaLibro("Articulo.dbf", sizeof(INFO_ARTICULOS), kArticulos + 1);
  Informa("precios");
}

TEST_F(Carga, HundredThousandExpensesOpenPageTrackAndSort) {
  CreaGastos();
  c.Ext(k::kPgDn, "pagina_siguiente");
  c.Ext(k::kEnd, "fin");
  c.Ext(k::kPgUp, "pagina_anterior");
  c.Ext(k::kHome, "inicio");
  c.Alt('G', "abrir_rastreo");
  c.Texto("7");
  c.Tecla(k::kEnter, "rastrear_proveedor");
  c.Ext(kF1);
  c.Alt('O', "abrir_orden");
  c.Tecla('1', "ordenar_1");
  c.Alt('O');
  c.Tecla('2', "ordenar_2");
  c.Ext(k::kEnd, "fin_tras_ordenar");
  c.Alt('I', "insertar");
  c.Alt('M', "salir");
  Corre(GastosInternos);
  EXPECT_TRUE(Medido("rastrear_proveedor"));
  CompruebaLibro("GastosI.026", sizeof(INFO_PRECIOS), kGastos + 1);
  Informa("gastos");
}

}  // namespace
