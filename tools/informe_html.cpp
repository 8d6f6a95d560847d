// The page of bdatos informe. Each chart is an inline SVG whose bars carry
// their figure in data-valor and a <title>, and is followed by a table of
// the same numbers. Every text from the books goes through Escapa.
#include "informe_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace informe {

namespace {

const char* const kMes[kMeses] = {"Enero",      "Febrero", "Marzo",     "Abril",
                                  "Mayo",       "Junio",   "Julio",     "Agosto",
                                  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
const char* const kMesCorto[kMeses] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                       "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

const char kEstilo[] = R"(
:root { --compras: #2c6aa8; --gastos: #c2483f; --tinta: #1d2328; --suave: #5b6670; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: var(--tinta);
  margin: 24px auto; max-width: 860px; padding: 0 16px; line-height: 1.4; font-size: 14px; }
h1 { font-size: 24px; margin: 0 0 4px; }
h2 { font-size: 19px; border-bottom: 2px solid var(--tinta); padding-bottom: 3px; margin: 28px 0 10px; }
h3 { font-size: 15px; margin: 16px 0 6px; }
p.fuente, p.nota, header p { color: var(--suave); margin: 4px 0; }
p.falta { background: #fbf1d8; border-left: 4px solid #d9a400; padding: 8px 10px; }
p.nota { font-size: 13px; }
.resumen { display: flex; flex-wrap: wrap; gap: 10px; margin: 14px 0; }
.resumen div { border: 1px solid #c9d0d6; border-radius: 4px; padding: 6px 12px; min-width: 150px; }
.resumen b { display: block; font-size: 18px; }
figure { margin: 12px 0; break-inside: avoid; }
figcaption { font-weight: bold; margin-bottom: 4px; }
svg { display: block; width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 11px;
  fill: var(--tinta); }
svg text.valor { font-size: 10px; }
svg .eje { stroke: var(--tinta); stroke-width: 1; }
svg .compras { fill: var(--compras); }
svg .gastos { fill: var(--gastos); }
table.cifras { border-collapse: collapse; margin: 8px 0 14px; break-inside: avoid; }
table.cifras th, table.cifras td { border-bottom: 1px solid #d5dbe0; padding: 2px 6px; text-align: left; }
table.cifras thead th { border-bottom: 2px solid var(--tinta); }
table.cifras tfoot td, table.cifras tfoot th { border-top: 2px solid var(--tinta); font-weight: bold; }
table.precios { width: 100%; }
table.precios td:first-child { width: 60%; }
.lado { display: flex; flex-wrap: wrap; gap: 0 24px; align-items: flex-start; }
.lado > div { flex: 1 1 300px; }
table.cifras .n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.leyenda span { display: inline-block; width: 12px; height: 12px; margin: 0 4px 0 12px;
  vertical-align: -1px; }
@page { size: A4; margin: 14mm 12mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  section + section { break-before: page; }
  h2 { margin-top: 0; }
  h2, h3 { break-after: avoid; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
}
)";

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

std::string Tres(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", v);
  return b;
}

// The scale of a chart: from `lo` (0 or below) to `hi` (0 or above) over
// `largo` pixels from `desde`.
struct Escala {
  double lo, hi, desde, largo;
  double En(int64_t v) const { return desde + (static_cast<double>(v) - lo) / (hi - lo) * largo; }
};

// The least of the values, or 0 when none is below it.
double Bajo(const std::vector<int64_t>& v) {
  double lo = 0;
  for (int64_t x : v) lo = std::min(lo, static_cast<double>(x));
  return lo;
}

Escala EscalaDe(const std::vector<int64_t>& v, double desde, double largo) {
  const double lo = Bajo(v);
  double hi = 0;
  for (int64_t x : v) hi = std::max(hi, static_cast<double>(x));
  if (hi == lo) hi = 1;
  return {lo, hi, desde, largo};
}

// About how wide the widest of the values is written, in pixels of the
// charts' value font (10 px): digits and minus 6.4, points 3.2.
double Ancho(const std::vector<int64_t>& v) {
  double ancho = 0;
  for (int64_t x : v) {
    double a = 0;
    for (char c : Puntos(x)) a += c == '.' ? 3.2 : 6.4;
    ancho = std::max(ancho, a);
  }
  return ancho;
}

std::string Rect(const char* clase, double x, double y, double w, double h, int64_t valor,
                 const std::string& dato, const std::string& titulo) {
  return "<rect class=\"barra " + std::string(clase) + "\" " + dato + " data-valor=\"" +
         std::to_string(valor) + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
         "\" height=\"" + Num(h) + "\"><title>" + titulo + "</title></rect>\n";
}

// An SVG chart's opening, with its title for screen readers.
std::string AbreSvg(const std::string& titulo, double ancho, double alto) {
  return "<svg role=\"img\" viewBox=\"0 0 " + Num(ancho) + " " + Num(alto) + "\" width=\"" +
         Num(ancho) + "\" height=\"" + Num(alto) +
         "\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + titulo + "</title>\n";
}

// One series (or two side by side) of twelve monthly bars over a zero line,
// the months under them; with `escritos`, each bar's value written at its
// end (upright when it fits the bar's width, turned otherwise).
struct Serie {
  const char* nombre;  // for the bars' titles
  const char* clase;   // compras or gastos
  const Meses* valores;
};

std::string GraficoMeses(const std::string& titulo, const std::vector<Serie>& series,
                         bool escritos) {
  const double ancho = 720, izq = 8, der = 8, grupo = (ancho - izq - der) / kMeses;
  std::vector<int64_t> todos;
  for (const Serie& s : series) todos.insert(todos.end(), s.valores->begin(), s.valores->end());
  const double largo = Ancho(todos);
  const bool girados = escritos && largo > grupo - 3;
  const double rotulo = !escritos ? 4 : girados ? largo + 8 : 16;
  const double alto_barras = 200;
  // The scale runs downwards: hi at the top.
  const Escala e = EscalaDe(todos, 0, alto_barras);
  const double arriba = rotulo, abajo = e.lo < 0 ? rotulo : 0;
  const auto y = [&](int64_t v) { return arriba + alto_barras - (e.En(v) - e.desde); };
  const double alto = arriba + alto_barras + abajo + 22;
  const double cero = y(0);

  std::string s = AbreSvg(titulo, ancho, alto);
  const double ocupa = grupo * (series.size() == 1 ? 0.7 : 0.84);
  const double barra = ocupa / static_cast<double>(series.size());
  for (int m = 0; m < kMeses; ++m) {
    const double x0 = izq + grupo * m + (grupo - ocupa) / 2;
    for (size_t k = 0; k < series.size(); ++k) {
      const int64_t v = (*series[k].valores)[static_cast<size_t>(m)];
      const double x = x0 + barra * static_cast<double>(k), yv = y(v);
      const std::string t = std::string(kMes[m]) +
                            (series.size() > 1 ? std::string(", ") + series[k].nombre : "") + ": " +
                            Puntos(v);
      s += Rect(series[k].clase, x, std::min(yv, cero), barra, std::abs(yv - cero), v,
                "data-mes=\"" + std::to_string(m + 1) + "\"", t);
      if (!escritos) continue;
      const double cx = x + barra / 2;
      if (girados) {
        const double ty = v < 0 ? yv + 4 : yv - 4;
        s += "<text class=\"valor\" transform=\"translate(" + Num(cx + 4) + "," + Num(ty) +
             ") rotate(-90)\" text-anchor=\"" + (v < 0 ? "end" : "start") + "\">" + Puntos(v) +
             "</text>\n";
      } else {
        s += "<text class=\"valor\" x=\"" + Num(cx) + "\" y=\"" + Num(v < 0 ? yv + 13 : yv - 4) +
             "\" text-anchor=\"middle\">" + Puntos(v) + "</text>\n";
      }
    }
    s += "<text class=\"mes\" x=\"" + Num(izq + grupo * m + grupo / 2) + "\" y=\"" + Num(alto - 6) +
         "\" text-anchor=\"middle\">" + kMesCorto[m] + "</text>\n";
  }
  s += "<line class=\"eje\" x1=\"" + Num(izq) + "\" x2=\"" + Num(ancho - der) + "\" y1=\"" +
       Num(cero) + "\" y2=\"" + Num(cero) + "\"/>\n</svg>\n";
  return s;
}

// Horizontal bars, one row for each supplier, in the order given.
std::string GraficoProveedores(const std::string& titulo, const std::vector<Proveedor>& v) {
  const double ancho = 720, fila = 20, rotulos = 110, arriba = 4;
  std::vector<int64_t> totales;
  for (const Proveedor& p : v) totales.push_back(p.total);
  const double valor = Ancho(totales) + 8;
  const double izq = rotulos + (Bajo(totales) < 0 ? valor : 0);
  const Escala e = EscalaDe(totales, izq, ancho - izq - valor);
  const double alto = arriba + fila * static_cast<double>(v.size()) + 4;
  const double cero = e.En(0);
  std::string s = AbreSvg(titulo, ancho, alto);
  for (size_t i = 0; i < v.size(); ++i) {
    const Proveedor& p = v[i];
    const double y = arriba + fila * static_cast<double>(i), xv = e.En(p.total);
    const std::string nombre = "Proveedor " + Tres(p.numero);
    s += "<text class=\"proveedor\" x=\"4\" y=\"" + Num(y + 14) + "\">" + nombre + "</text>\n";
    s += Rect("gastos", std::min(xv, cero), y + 3, std::abs(xv - cero), fila - 6, p.total,
              "data-proveedor=\"" + std::to_string(p.numero) + "\"",
              nombre + ": " + Puntos(p.total) + " en " + std::to_string(p.lineas) +
                  (p.lineas == 1 ? " línea" : " líneas"));
    s += "<text class=\"valor\" x=\"" + Num(p.total < 0 ? xv - 4 : xv + 4) + "\" y=\"" +
         Num(y + 14) + "\" text-anchor=\"" + (p.total < 0 ? "end" : "start") + "\">" +
         Puntos(p.total) + "</text>\n";
  }
  s += "<line class=\"eje\" x1=\"" + Num(cero) + "\" x2=\"" + Num(cero) + "\" y1=\"" + Num(arriba) +
       "\" y2=\"" + Num(alto - 4) + "\"/>\n</svg>\n";
  return s;
}

std::string Celda(const std::string& s) { return "<td>" + s + "</td>"; }
std::string CeldaN(int64_t v) { return "<td class=\"n\">" + Puntos(v) + "</td>"; }
std::string CabezaN(const char* s) {
  return std::string("<th class=\"n\" scope=\"col\">") + s + "</th>";
}
std::string Cabeza(const char* s) { return std::string("<th scope=\"col\">") + s + "</th>"; }

// The table beside a month chart: each month's count and amount, and the
// year's.
std::string TablaMeses(const char* id, const char* titulo, const char* cuenta,
                       const Cuentas& cuentas, const Meses& importes, int64_t total_cuentas,
                       int64_t total) {
  std::string s = std::string("<table class=\"cifras\" id=\"") + id + "\">\n<caption>" + titulo +
                  "</caption>\n<thead><tr>" + Cabeza("Mes") + CabezaN(cuenta) + CabezaN("Importe") +
                  "</tr></thead>\n<tbody>\n";
  for (int m = 0; m < kMeses; ++m)
    s += "<tr>" + Celda(kMes[m]) + CeldaN(cuentas[static_cast<size_t>(m)]) +
         CeldaN(importes[static_cast<size_t>(m)]) + "</tr>\n";
  return s + "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>" + CeldaN(total_cuentas) +
         CeldaN(total) + "</tr></tfoot>\n</table>\n";
}

std::string Plural(int64_t n, const char* uno, const char* varios) {
  return Puntos(n) + " " + (n == 1 ? uno : varios);
}

// The file a section draws on; a missing file, or a journal beside it.
std::string Fuente(const Libro& l, const char* que) {
  if (!l.hay)
    return "<p class=\"falta\">No hay " + std::string(que) + " en la carpeta (" +
           Escapa(l.fichero) + "): esta parte del informe queda vacía.</p>\n";
  std::string s = "<p class=\"fuente\">Del fichero " + Escapa(l.fichero) + ".</p>\n";
  if (l.diario)
    s += "<p class=\"falta\">Junto al libro hay un diario (" + Escapa(l.fichero) +
         ".jrn): su último cambio quedó a medias, y estas cifras pueden no tenerlo. Abrir el "
         "libro en el programa lo termina o lo deshace.</p>\n";
  return s;
}

std::string SeccionSocios(const Informe& i) {
  const Compras& c = i.compras;
  std::string s = "<section id=\"socios\">\n<h2>Socios y sus compras</h2>\n" +
                  Fuente(i.libro_socios, "registro de socios del año");
  if (!i.libro_socios.hay) return s + "</section>\n";
  s += "<p>" + Plural(c.socios, "socio", "socios") + " en el registro; " +
       Plural(static_cast<int64_t>(c.compradores.size()), "compró", "compraron") +
       " en el año. Compras del año: <b class=\"total\">" + Puntos(c.total) + "</b> en " +
       Plural(c.compras, "compra", "compras") + ".</p>\n";
  if (c.fuera > 0)
    s += "<p class=\"nota\">" + Plural(c.fuera, "compra tiene", "compras tienen") +
         " un mes que no es del 1 al 12 (importe " + Puntos(c.fuera_importe) +
         ") y quedan fuera de estas sumas.</p>\n";
  s += "<figure>\n<figcaption>Compras de los socios, mes a mes</figcaption>\n" +
       GraficoMeses("Compras de los socios, mes a mes", {{"compras", "compras", &c.meses}}, true) +
       "</figure>\n";
  s += "<div class=\"lado\">\n" + TablaMeses("tabla-compras", "Compras de los socios por mes",
                                             "Compras", c.compras_mes, c.meses, c.compras, c.total);
  s += "<div>\n<h3>Los socios que más compraron</h3>\n";
  if (c.mejores.empty())
    return s + "<p>Ningún socio compró en el año.</p>\n</div>\n</div>\n</section>\n";
  s += "<table class=\"cifras\" id=\"tabla-mejores\">\n<thead><tr>" + CabezaN("Puesto") +
       CabezaN("Nº socio") + Cabeza("Nombre") + CabezaN("Compras") + CabezaN("Importe") +
       "</tr></thead>\n<tbody>\n";
  for (size_t k = 0; k < c.mejores.size(); ++k) {
    const Comprador& q = c.mejores[k];
    s += "<tr><td class=\"n\">" + std::to_string(k + 1) + "</td>" + CeldaN(q.NSocio) +
         Celda(Escapa(q.nombre)) + CeldaN(q.compras) + CeldaN(q.total) + "</tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n</div>\n</section>\n";
}

std::string SeccionGastos(const Informe& i) {
  const Gastos& g = i.gastos;
  std::string s = "<section id=\"gastos\">\n<h2>Gastos internos</h2>\n" +
                  Fuente(i.libro_gastos, "libro de gastos internos del año");
  if (!i.libro_gastos.hay) return s + "</section>\n";
  s += "<p>" + Plural(g.lineas, "línea", "líneas") + " de gasto de " +
       Plural(static_cast<int64_t>(g.proveedores.size()), "proveedor", "proveedores") +
       "; total del año: <b class=\"total\">" + Puntos(g.total) + "</b>.</p>\n";
  if (g.fuera > 0)
    s += "<p class=\"nota\">" + Plural(g.fuera, "línea tiene", "líneas tienen") +
         " un mes que no es del 1 al 12 (importe " + Puntos(g.fuera_importe) +
         ") y quedan fuera de estas sumas.</p>\n";
  if (g.otro_ano > 0)
    s += "<p class=\"nota\">" + Plural(g.otro_ano, "línea lleva", "líneas llevan") +
         " la fecha de otro año; se cuentan en su mes.</p>\n";
  s += "<figure>\n<figcaption>Gastos internos, mes a mes</figcaption>\n" +
       GraficoMeses("Gastos internos, mes a mes", {{"gastos", "gastos", &g.meses}}, true) +
       "</figure>\n";
  s += TablaMeses("tabla-gastos", "Gastos internos por mes", "Líneas", g.lineas_mes, g.meses,
                  g.lineas, g.total);
  s += "<h3>Por proveedor</h3>\n";
  if (g.proveedores.empty()) return s + "<p>Ningún gasto en el año.</p>\n</section>\n";
  s += "<figure>\n<figcaption>Gastos por proveedor, de mayor a menor</figcaption>\n" +
       GraficoProveedores("Gastos por proveedor, de mayor a menor", g.proveedores) + "</figure>\n";
  s += "<table class=\"cifras\" id=\"tabla-proveedores\">\n<thead><tr>" + Cabeza("Proveedor") +
       CabezaN("Líneas") + CabezaN("Importe") + "</tr></thead>\n<tbody>\n";
  for (const Proveedor& p : g.proveedores)
    s += "<tr>" + Celda(Tres(p.numero)) + CeldaN(p.lineas) + CeldaN(p.total) + "</tr>\n";
  s += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>" + CeldaN(g.lineas) + CeldaN(g.total) +
       "</tr></tfoot>\n</table>\n";
  return s + "</section>\n";
}

std::string SeccionBalance(const Informe& i) {
  std::string s = "<section id=\"balance\">\n<h2>Balance: compras de los socios y gastos</h2>\n";
  if (!i.libro_socios.hay || !i.libro_gastos.hay)
    return s +
           "<p class=\"falta\">El balance necesita el registro de socios y el libro de gastos "
           "del año, y falta " +
           (!i.libro_socios.hay && !i.libro_gastos.hay ? std::string("uno y otro")
            : !i.libro_socios.hay                      ? Escapa(i.libro_socios.fichero)
                                                       : Escapa(i.libro_gastos.fichero)) +
           ".</p>\n</section>\n";
  const Meses& c = i.compras.meses;
  const Meses& g = i.gastos.meses;
  const int64_t diferencia = i.compras.total - i.gastos.total;
  s += "<p>Compras de los socios menos gastos internos en el año: <b class=\"total\">" +
       Puntos(diferencia) + "</b>.</p>\n";
  s += "<figure>\n<figcaption>Compras y gastos, mes a mes<span class=\"leyenda\"><span "
       "style=\"background:var(--compras)\"></span>compras de los socios<span "
       "style=\"background:var(--gastos)\"></span>gastos internos</span></figcaption>\n" +
       GraficoMeses("Compras de los socios y gastos internos, mes a mes",
                    {{"compras de los socios", "compras", &c}, {"gastos internos", "gastos", &g}},
                    false) +
       "</figure>\n";
  s += "<table class=\"cifras\" id=\"tabla-balance\">\n<thead><tr>" + Cabeza("Mes") +
       CabezaN("Compras de los socios") + CabezaN("Gastos internos") + CabezaN("Diferencia") +
       "</tr></thead>\n<tbody>\n";
  for (size_t m = 0; m < kMeses; ++m)
    s += "<tr>" + Celda(kMes[m]) + CeldaN(c[m]) + CeldaN(g[m]) + CeldaN(c[m] - g[m]) + "</tr>\n";
  s += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>" + CeldaN(i.compras.total) +
       CeldaN(i.gastos.total) + CeldaN(diferencia) + "</tr></tfoot>\n</table>\n";
  return s + "</section>\n";
}

std::string SeccionPrecios(const Informe& i) {
  const Precios& p = i.precios;
  std::string s = "<section id=\"precios\">\n<h2>Listado de precios por ubicación</h2>\n" +
                  Fuente(i.libro_precios, "listado de precios");
  if (!i.libro_precios.hay) return s + "</section>\n";
  s += "<p>" + Plural(p.articulos, "artículo", "artículos") + " en " +
       Plural(static_cast<int64_t>(p.lugares.size()), "ubicación", "ubicaciones") + ".</p>\n";
  for (const Lugar& l : p.lugares) {
    s += "<h3>" + (l.nombre.empty() ? std::string("Sin ubicación") : Escapa(l.nombre)) + "</h3>\n";
    s += "<table class=\"cifras precios\">\n<thead><tr>" + Cabeza("Artículo") +
         CabezaN("Precio no socios") + CabezaN("Precio socios") + "</tr></thead>\n<tbody>\n";
    for (const Articulo& a : l.articulos)
      s += "<tr>" + Celda(Escapa(a.nombre)) + CeldaN(a.precio) + CeldaN(a.precio_socio) + "</tr>\n";
    s += "</tbody>\n</table>\n";
  }
  return s + "</section>\n";
}

std::string Resumen(const Informe& i) {
  std::string s = "<div class=\"resumen\">\n";
  const auto cifra = [&](const char* que, const std::string& v) {
    s += "<div>" + std::string(que) + "<b>" + v + "</b></div>\n";
  };
  if (i.libro_socios.hay) {
    cifra("Socios", Puntos(i.compras.socios));
    cifra("Compras de los socios", Puntos(i.compras.total));
  }
  if (i.libro_gastos.hay) cifra("Gastos internos", Puntos(i.gastos.total));
  if (i.libro_socios.hay && i.libro_gastos.hay)
    cifra("Diferencia", Puntos(i.compras.total - i.gastos.total));
  if (i.libro_precios.hay) cifra("Artículos", Puntos(i.precios.articulos));
  return s + "</div>\n";
}

}  // namespace

std::string Escapa(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '\'':
        r += "&#39;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

std::string Puntos(int64_t v) {
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t u = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string d = std::to_string(u), r;
  for (size_t k = 0; k < d.size(); ++k) {
    if (k > 0 && (d.size() - k) % 3 == 0) r += '.';
    r += d[k];
  }
  return v < 0 ? "-" + r : r;
}

std::string Pagina(const Informe& i) {
  const std::string ano = std::to_string(i.ano);
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Informe del año " +
      ano + "</title>\n<style>" + kEstilo +
      "</style>\n</head>\n<body>\n<header>\n<h1>Informe del año " + ano +
      "</h1>\n<p>Libros de la carpeta " + Escapa(i.carpeta) + "; hecho el " + Escapa(i.fecha) +
      ". Importes en unidades enteras, como los guardan los libros.</p>\n</header>\n";
  s += Resumen(i);
  s += SeccionSocios(i) + SeccionGastos(i) + SeccionBalance(i) + SeccionPrecios(i);
  return s + "</body>\n</html>\n";
}

}  // namespace informe
