// The year's figures of bdatos informe.
#include "informe_sumas.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dos/cp437.h"
#include "dos/texto437.h"

namespace informe {

namespace {

template <size_t N>
std::string Texto(const dos::Texto437<N>& campo) {
  return dos::Cp437ToUtf8(campo.Bytes(), campo.Largo());
}

template <size_t N>
std::string Bytes(const dos::Texto437<N>& campo) {
  return std::string(campo.Bytes(), campo.Largo());
}

template <size_t N>
bool Vacio(const dos::Texto437<N>& campo) {
  // A field is blank when its first byte is NUL, so one filled with spaces still counts as text.
  return campo[0] == 0;
}

bool MesValido(int mes) { return mes >= 1 && mes <= kMeses; }

// An entry with an amount but month 0 is not blank; Anade puts it among the purchases left out.
bool CompraEnBlanco(const ComprasSocios& c) { return c.dia == 0 && c.mes == 0 && c.Cantidad == 0; }

bool SocioEnBlanco(const INFO_SOCIOS& s) {
  if (s.NSocio != 0 || !Vacio(s.Nombre) || !Vacio(s.Apellido) || !Vacio(s.Direccion) ||
      s.Num != 0 || !Vacio(s.Piso))
    return false;
  const int n = ComprasEnUso(s);
  for (int i = 0; i < n; ++i)
    if (!CompraEnBlanco(s.CSocios[i])) return false;
  return true;
}

// The year is not tested, so a line that carries nothing but a year is still blank.
bool GastoEnBlanco(const INFO_PRECIOS& p) {
  return p.Fecha.da_day == 0 && p.Fecha.da_mon == 0 && Vacio(p.Articulo) && p.Proveedor == 0 &&
         p.Precio == 0 && p.Cantidades == 0;
}

bool ArticuloEnBlanco(const INFO_ARTICULOS& a) {
  return Vacio(a.Articulo) && Vacio(a.Ubicacion) && a.Precio == 0 && a.PrecioArt == 0;
}

// The program's order of texts: bytes compared unsigned, a to z folded onto
// A to Z.
bool AntesPlegado(const std::string& x, const std::string& y) {
  // The cast keeps bytes from 0x80 up after the ASCII letters even where char is signed; 'a' (97)
  // becomes 65.
  const auto pliega = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 32 : u;
  };
  const bool antes =
      std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                   [&](char a, char b) { return pliega(a) < pliega(b); });
  const bool despues =
      std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(),
                                   [&](char a, char b) { return pliega(a) < pliega(b); });
  // Texts that differ only in case tie both ways, and the raw bytes then decide: "BAR" goes before
  // "Bar".
  return antes || (!despues && x < y);
}

}  // namespace

void Anade(Compras* c, const INFO_SOCIOS& s) {
  if (SocioEnBlanco(s)) return;
  ++c->socios;
  Comprador quien;
  const int n = ComprasEnUso(s);
  for (int i = 0; i < n; ++i) {
    const ComprasSocios& e = s.CSocios[i];
    if (CompraEnBlanco(e)) continue;
    // The month indexes twelve-element arrays below, so a 0 or a 13 has to turn off here; its
    // amount goes to fuera_importe, not into total.
    if (!MesValido(e.mes)) {
      ++c->fuera;
      c->fuera_importe += e.Cantidad;
      continue;
    }
    ++c->compras;
    ++c->compras_mes[e.mes - 1];
    c->meses[e.mes - 1] += e.Cantidad;
    c->total += e.Cantidad;
    ++quien.compras;
    quien.total += e.Cantidad;
  }
  // The member stays counted in socios but gets no Comprador, even if it had entries that were
  // left out.
  if (quien.compras == 0) return;
  quien.NSocio = s.NSocio;
  const std::string nombre = Texto(s.Nombre), apellido = Texto(s.Apellido);
  quien.nombre = nombre.empty() || apellido.empty() ? nombre + apellido : nombre + " " + apellido;
  c->compradores.push_back(std::move(quien));
}

void Cierra(Compras* c) {
  // partial_sort_copy fills no more than the destination holds, so the size is set first: 3 buyers
  // give 3 places, 25 give 10. Equal totals go by the lower NSocio.
  c->mejores.resize(std::min<size_t>(10, c->compradores.size()));
  std::partial_sort_copy(c->compradores.begin(), c->compradores.end(), c->mejores.begin(),
                         c->mejores.end(), [](const Comprador& x, const Comprador& y) {
                           return x.total != y.total ? x.total > y.total : x.NSocio < y.NSocio;
                         });
}

void Anade(Gastos* g, const INFO_PRECIOS& p) {
  if (GastoEnBlanco(p)) return;
  // Widened before multiplying: 2,000,000 x 2,000 is 4,000,000,000, too much for 32 signed bits.
  const int64_t importe = int64_t{p.Precio} * p.Cantidades;
  if (!MesValido(p.Fecha.da_mon)) {
    ++g->fuera;
    g->fuera_importe += importe;
    return;
  }
  const int m = p.Fecha.da_mon - 1;
  ++g->lineas;
  ++g->lineas_mes[m];
  g->meses[m] += importe;
  g->total += importe;
  // The line is already in the month and the total; this only counts it.
  if (p.Fecha.da_year != g->aa) ++g->otro_ano;
  Proveedor& q = g->por_proveedor[p.Proveedor];
  q.numero = p.Proveedor;
  ++q.lineas;
  q.total += importe;
}

void Cierra(Gastos* g) {
  g->proveedores.clear();
  // The map gives suppliers by ascending number, and the stable sort keeps that order among equal
  // totals.
  for (const auto& [numero, q] : g->por_proveedor) g->proveedores.push_back(q);
  std::stable_sort(g->proveedores.begin(), g->proveedores.end(),
                   [](const Proveedor& x, const Proveedor& y) { return x.total > y.total; });
}

void Anade(Precios* p, const INFO_ARTICULOS& a) {
  if (ArticuloEnBlanco(a)) return;
  ++p->articulos;
  // The key is the raw bytes, so "Bar" and "BAR" stay two places and Cierra can sort in code page
  // order.
  Lugar& l = p->por_lugar[Bytes(a.Ubicacion)];
  l.nombre = Texto(a.Ubicacion);
  l.articulos.push_back({Texto(a.Articulo), a.Precio, a.PrecioArt});
}

void Cierra(Precios* p) {
  std::vector<std::pair<std::string, const Lugar*>> orden;
  for (const auto& [clave, l] : p->por_lugar) orden.emplace_back(clave, &l);
  std::sort(orden.begin(), orden.end(), [](const auto& x, const auto& y) {
    // When only x is empty this returns false, and when only y is empty true, which sends the
    // nameless place to the end.
    if (x.first.empty() != y.first.empty()) return y.first.empty();
    return AntesPlegado(x.first, y.first);
  });
  p->lugares.clear();
  std::transform(orden.begin(), orden.end(), std::back_inserter(p->lugares),
                 [](const auto& o) { return *o.second; });
}

}  // namespace informe
