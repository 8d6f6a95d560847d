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

// Indexed from 0, while data-mes counts from 1: index 0 is Enero and data-mes 1. The full names go
// in the table rows and in the titles of bars and points.
const char* const kMes[kMeses] = {"Enero",      "Febrero", "Marzo",     "Abril",
                                  "Mayo",       "Junio",   "Julio",     "Agosto",
                                  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
// The short names stand under the bars, where a month has about 58.7 units of width.
const char* const kMesCorto[kMeses] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                       "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// The style travels inside the page, which links to no other sheet. The class names here must
// match those written by the functions below, and the variables --compras and --gastos are also
// named by Leyenda, which builds var(--...) from the key it is given. Renaming one side alone
// leaves bars or legend squares without colour.
const char kEstilo[] = R"(
:root { --compras: #2c6aa8; --gastos: #c2483f; --diferencia: #3b7d4f; --anterior: #6d5c9e;
  --tinta: #1d2328; --suave: #5b6670; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: var(--tinta);
  margin: 24px auto; max-width: 860px; padding: 0 16px; line-height: 1.4; font-size: 14px; }
h1 { font-size: 24px; margin: 0 0 4px; }
h2 { font-size: 19px; border-bottom: 2px solid var(--tinta); padding-bottom: 3px; margin: 28px 0 10px; }
h3 { font-size: 15px; margin: 16px 0 6px; }
p.fuente, p.nota, p.escala, header p { color: var(--suave); margin: 4px 0; }
p.falta { background: #fbf1d8; border-left: 4px solid #d9a400; padding: 8px 10px; }
p.nota, p.escala { font-size: 13px; }
.resumen { display: flex; flex-wrap: wrap; gap: 10px; margin: 14px 0; }
.resumen div { border: 1px solid #c9d0d6; border-radius: 4px; padding: 6px 12px; min-width: 120px; }
.resumen b { display: block; font-size: 18px; }
figure { margin: 12px 0; break-inside: avoid; }
figcaption { font-weight: bold; margin-bottom: 4px; }
svg { display: block; width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 11px;
  fill: var(--tinta); }
svg text.valor { font-size: 10px; paint-order: stroke; stroke: #fff; stroke-width: 3px;
  stroke-linejoin: round; }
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
svg .diferencia { fill: var(--diferencia); }
svg .diferencia.negativa { fill: var(--gastos); }
svg polyline.anterior { fill: none; stroke: var(--anterior); stroke-width: 2; stroke-dasharray: 5 3; }
svg circle.anterior { fill: var(--anterior); }
.leyenda span.linea { height: 0; border-top: 2px dashed var(--anterior); vertical-align: 3px; }
#resumen table.cifras th[scope=row] { text-align: left; padding-right: 24px; }
.columnas { columns: 2 300px; column-gap: 28px; }
.columnas h3 { margin: 10px 0 2px; break-after: avoid; }
.columnas h3:first-child { margin-top: 0; }
table.precios { break-inside: auto; margin: 0 0 6px; }
table.precios td, table.precios th { padding: 1px 4px; }
@page { size: A4; margin: 12mm 12mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 9.5pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  section.pagina { break-before: page; }
  h2 { margin: 10px 0 6px; }
  section.pagina h2 { margin-top: 0; }
  h2, h3 { break-after: avoid; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
  table.cifras th, table.cifras td { padding: 1px 6px; }
  figure.meses svg { width: 82%; }  /* every month chart alike, so they keep one scale */
  figure { margin: 4px 0; }
  table.cifras { margin: 4px 0 8px; }
  .resumen { margin: 8px 0; }
  table.precios { font-size: 8pt; }
}
)";

// Every SVG coordinate goes through here, with one decimal: 58.666 gives 58.7. SVG needs a point
// as the decimal sign, and snprintf writes the one of LC_NUMERIC, so this relies on that category
// staying at C, as idioma::Inicia sets it.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// Three is the least width, not a limit: 7 gives 007 and 1234 stays 1234.
std::string Tres(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", v);
  return b;
}

// The values a set of charts is drawn to: from the least (0 or below) to
// the greatest (0 or above), so that charts of one range share one scale.
struct Rango {
  // Starting both at 0 keeps zero inside the range, so a chart can always place its zero line. The
  // values 5 and 9 give 0 to 9; -3 and -1 give -3 to 0.
  int64_t lo = 0, hi = 0;
  void Mete(int64_t v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Widens the range without resetting it, so several books can be put in one after another.
  void Mete(const Meses& m) {
    for (int64_t v : m) Mete(v);
  }
};

// The scale of a chart: the range over `largo` pixels from `desde`.
struct Escala {
  // lo and hi must differ, since En divides by their distance; EscalaDe sees to that.
  double lo, hi, desde, largo;
  // With lo -50, hi 150, desde 0 and largo 150, the value 0 lands at 50 / 200 * 150 = 37.5. A
  // value outside the range is not clipped and lands outside the chart's bars.
  double En(int64_t v) const { return desde + (static_cast<double>(v) - lo) / (hi - lo) * largo; }
};

Escala EscalaDe(const Rango& r, double desde, double largo) {
  const double lo = static_cast<double>(r.lo), hi = static_cast<double>(r.hi);
  // When there is nothing but zeros the range is 0 to 0; hi then becomes lo + 1, so En puts 0 at
  // `desde` instead of dividing by zero.
  return {lo, hi == lo ? lo + 1 : hi, desde, largo};
}

// About how wide the widest of the values is written, in pixels of the
// charts' value font (10 px): digits and minus 6.4, points 3.2.
double Ancho(const std::vector<int64_t>& v) {
  double ancho = 0;
  for (int64_t x : v) {
    double a = 0;
    // Measured on the text as Puntos writes it, points and minus included: -1.234 is five signs of
    // 6.4 and one point of 3.2, 35.2 in all. An empty list gives 0.
    for (char c : Puntos(x)) a += c == '.' ? 3.2 : 6.4;
    ancho = std::max(ancho, a);
  }
  return ancho;
}

// The strings go in as they are, so a caller must pass text that is already HTML; `dato` is a
// whole attribute, such as data-mes="3". The figure appears twice: plain in data-valor, for a
// program to read, and grouped in the title. Width and height must not be negative, which is why
// callers pass absolute distances.
std::string Rect(const std::string& clase, double x, double y, double w, double h, int64_t valor,
                 const std::string& dato, const std::string& titulo) {
  return "<rect class=\"barra " + clase + "\" " + dato + " data-valor=\"" + std::to_string(valor) +
         "\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
         Num(h) + "\"><title>" + titulo + "</title></rect>\n";
}

// An SVG chart's opening, with its title for screen readers.
std::string AbreSvg(const std::string& titulo, double ancho, double alto) {
  // The viewBox repeats the width and height, so the coordinates are units of the drawing: the
  // style stretches the svg to its container and all of it scales together, text too.
  return "<svg role=\"img\" viewBox=\"0 0 " + Num(ancho) + " " + Num(alto) + "\" width=\"" +
         Num(ancho) + "\" height=\"" + Num(alto) +
         "\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + titulo + "</title>\n";
}

// SeccionBalance also works out its units per euro-free amount from this height, so changing it
// keeps the difference chart in step with the others.
constexpr double kAltoMeses = 150;  // pixels from the least to the greatest of a month chart

// A series of twelve monthly values: bars, or last year's line.
struct Serie {
  std::string nombre;  // for the bars' titles
  std::string clase;   // compras, gastos or diferencia
  // Not owned: the months must outlive the call that draws them. Here they belong to the Informe
  // or to a local of the calling section.
  const Meses* valores;
};

// Twelve monthly groups of bars (one series, or two side by side) over a
// zero line, drawn to `rango`, the months under them; with `escritos`, each
// bar's value written at its end (upright when it fits the bar's width,
// turned otherwise), below the bar when it is negative; with `linea`, that
// series as a dashed line over the bars, a point at each month.
std::string GraficoMeses(const std::string& titulo, const std::vector<Serie>& series, bool escritos,
                         const Rango& rango, const Serie* linea = nullptr,
                         double alto_barras = kAltoMeses) {
  // The 720 units less both margins leave 704, so each month's group is 704 / 12, about 58.7 wide.
  const double ancho = 720, izq = 8, der = 8, grupo = (ancho - izq - der) / kMeses;
  std::vector<int64_t> todos;
  for (const Serie& s : series) todos.insert(todos.end(), s.valores->begin(), s.valores->end());
  // One series fills 70 % of its group, a bar of about 41.1; two fill 84 %, about 24.6 each. The
  // rest is the gap between months. The width is then divided by the number of series, so there
  // must be at least one.
  const double ocupa = grupo * (series.size() == 1 ? 0.7 : 0.84);
  const double barra = ocupa / static_cast<double>(series.size());
  const double largo = Ancho(todos);
  // The widest value decides for the whole chart, so labels are all upright or all turned. With
  // one series the limit is about 38: 12.345 takes 35.2 and stays upright, 1.234.567 takes 51.2
  // and is turned. With two series the limit is about 21.6, and 12.345 is turned as well.
  const bool girados = escritos && largo > barra - 3;
  // Room kept for the labels beyond the bars: a turned label needs its own length, here 51.2 + 8,
  // an upright one just a line of 16, and with no labels a margin of 4 is enough.
  const double rotulo = !escritos ? 4 : girados ? largo + 8 : 16;
  // The scale runs downwards: hi at the top.
  const Escala e = EscalaDe(rango, 0, alto_barras);
  // Labels of negative bars go below them, so the lower room is kept only when the range goes
  // under zero. The test is on the range, not on this chart's series: a shared range with a
  // negative month adds the room to each chart drawn to it.
  const double arriba = rotulo, abajo = e.lo < 0 ? rotulo : 0;
  // Turns the scale over, since SVG's y grows downwards. For a range of -50 to 150 over 150 units
  // with 16 above: 150 is at 16, 0 at 128.5 and -50 at 166.
  const auto y = [&](int64_t v) { return arriba + alto_barras - (e.En(v) - e.desde); };
  // The last 22 units hold the month names.
  const double alto = arriba + alto_barras + abajo + 22;
  const double cero = y(0);

  std::string s = AbreSvg(titulo, ancho, alto);
  // SVG paints in document order, so what is added later covers what came before.
  std::string valores;  // written last, over last year's line
  for (int m = 0; m < kMeses; ++m) {
    // Centres the bars in their group: with one series (58.7 - 41.1) / 2 leaves 8.8 on each side,
    // and the first bar begins at 16.8.
    const double x0 = izq + grupo * m + (grupo - ocupa) / 2;
    for (size_t k = 0; k < series.size(); ++k) {
      const int64_t v = (*series[k].valores)[static_cast<size_t>(m)];
      const double x = x0 + barra * static_cast<double>(k), yv = y(v);
      // The series is named only when there are two to tell apart: "Enero: 1.234" against "Enero,
      // gastos internos: 1.234".
      const std::string t = std::string(kMes[m]) +
                            (series.size() > 1 ? ", " + series[k].nombre : "") + ": " + Puntos(v);
      // The bar spans from its value to the zero line, whichever is higher on the page giving y,
      // because an SVG rect takes no negative height. A month of 0 still gets a rect, of height 0,
      // with its figure in data-valor.
      s += Rect(series[k].clase + (v < 0 ? " negativa" : ""), x, std::min(yv, cero), barra,
                std::abs(yv - cero), v, "data-mes=\"" + std::to_string(m + 1) + "\"", t);
      if (!escritos) continue;
      const double cx = x + barra / 2;
      if (girados) {
        // Turned by -90 degrees the text reads upwards. Above the axis it starts 4 units over the
        // bar and grows away from it; below, it is anchored by its end, so that its last digit is
        // next to the bar and the rest hangs down. The 3.5 added to cx moves the baseline aside so
        // the digits sit about the bar's middle.
        const double ty = v < 0 ? yv + 4 : yv - 4;
        valores += "<text class=\"valor\" transform=\"translate(" + Num(cx + 3.5) + "," + Num(ty) +
                   ") rotate(-90)\" text-anchor=\"" + (v < 0 ? "end" : "start") + "\">" +
                   Puntos(v) + "</text>\n";
      } else {
        // y is the text's baseline, so a label below needs 13 units to clear the bar with its
        // digits, where one above needs 4.
        valores += "<text class=\"valor\" x=\"" + Num(cx) + "\" y=\"" +
                   Num(v < 0 ? yv + 13 : yv - 4) + "\" text-anchor=\"middle\">" + Puntos(v) +
                   "</text>\n";
      }
    }
    s += "<text class=\"mes\" x=\"" + Num(izq + grupo * m + grupo / 2) + "\" y=\"" + Num(alto - 6) +
         "\" text-anchor=\"middle\">" + kMesCorto[m] + "</text>\n";
  }
  // Drawn after the bars, so that their edges do not cover the axis.
  s += "<line class=\"eje\" x1=\"" + Num(izq) + "\" x2=\"" + Num(ancho - der) + "\" y1=\"" +
       Num(cero) + "\" y2=\"" + Num(cero) + "\"/>\n";
  if (linea != nullptr) {
    std::string puntos, marcas;
    // Last year's points use the same y as the bars, so `rango` must take in that series too;
    // RangoMeses does.
    for (int m = 0; m < kMeses; ++m) {
      const int64_t v = (*linea->valores)[static_cast<size_t>(m)];
      const double cx = izq + grupo * m + grupo / 2, cy = y(v);
      // Builds the pairs that the polyline wants, split by blanks: the first two months are
      // centred at x 37.3 and 96.0.
      puntos += (m > 0 ? " " : "") + Num(cx) + "," + Num(cy);
      marcas += "<circle class=\"anterior\" data-mes=\"" + std::to_string(m + 1) +
                "\" data-valor=\"" + std::to_string(v) + "\" cx=\"" + Num(cx) + "\" cy=\"" +
                Num(cy) + "\" r=\"3\"><title>" + kMes[m] + " " + linea->nombre + ": " + Puntos(v) +
                "</title></circle>\n";
    }
    // The circles follow the line so that they lie over it.
    s += "<polyline class=\"anterior\" points=\"" + puntos + "\"/>\n" + marcas;
  }
  s += valores;
  return s + "</svg>\n";
}

// Horizontal bars, one row for each supplier, in the order given.
std::string GraficoProveedores(const std::string& titulo, const std::vector<Proveedor>& v) {
  // The supplier's name has the first 110 units of each row of 20.
  const double ancho = 720, fila = 20, rotulos = 110, arriba = 4;
  std::vector<int64_t> totales;
  Rango r;
  for (const Proveedor& p : v) {
    totales.push_back(p.total);
    r.Mete(p.total);
  }
  // A label is written beyond the bar's end, so its width is kept free on the right, and on the
  // left too once some total is negative. If the widest is 35.2, that is 43.2, and with no
  // negative totals the bars run from 110 over 566.8 units.
  const double valor = Ancho(totales) + 8;
  const double izq = rotulos + (r.lo < 0 ? valor : 0);
  const Escala e = EscalaDe(r, izq, ancho - izq - valor);
  const double alto = arriba + fila * static_cast<double>(v.size()) + 4;
  // With no negative total this is the left edge, izq; otherwise it moves right and negative bars
  // grow leftwards from it.
  const double cero = e.En(0);
  std::string s = AbreSvg(titulo, ancho, alto);
  for (size_t i = 0; i < v.size(); ++i) {
    const Proveedor& p = v[i];
    const double y = arriba + fila * static_cast<double>(i), xv = e.En(p.total);
    const std::string nombre = "Proveedor " + Tres(p.numero);
    s += "<text class=\"proveedor\" x=\"4\" y=\"" + Num(y + 14) + "\">" + nombre + "</text>\n";
    // The bar is 14 high, 3 units from either edge of its row. As in the month charts, the lesser
    // edge and the absolute distance keep the width from being negative.
    s += Rect("gastos", std::min(xv, cero), y + 3, std::abs(xv - cero), fila - 6, p.total,
              "data-proveedor=\"" + std::to_string(p.numero) + "\"",
              nombre + ": " + Puntos(p.total) + " en " + std::to_string(p.lineas) +
                  (p.lineas == 1 ? " línea" : " líneas"));
    // The label stands 4 units outside the bar and runs away from it, to the left for a negative
    // total.
    s += "<text class=\"valor\" x=\"" + Num(p.total < 0 ? xv - 4 : xv + 4) + "\" y=\"" +
         Num(y + 14) + "\" text-anchor=\"" + (p.total < 0 ? "end" : "start") + "\">" +
         Puntos(p.total) + "</text>\n";
  }
  s += "<line class=\"eje\" x1=\"" + Num(cero) + "\" x2=\"" + Num(cero) + "\" y1=\"" + Num(arriba) +
       "\" y2=\"" + Num(alto - 4) + "\"/>\n</svg>\n";
  return s;
}

// These helpers add tags and escape nothing, so text from the books must pass through Escapa
// first.
std::string Celda(const std::string& s) { return "<td>" + s + "</td>"; }
// For amounts and counts. A year must not come here: Puntos would write 2025 as 2.025, which is
// why the sections use to_string for it.
std::string CeldaN(int64_t v) { return "<td class=\"n\">" + Puntos(v) + "</td>"; }
// For figures already formatted, such as those of Dinero, which may hold an entity, or of Cambio.
std::string CeldaT(const std::string& s) { return "<td class=\"n\">" + s + "</td>"; }
std::string CabezaN(const std::string& s) { return "<th class=\"n\" scope=\"col\">" + s + "</th>"; }
std::string Cabeza(const char* s) { return std::string("<th scope=\"col\">") + s + "</th>"; }

// An amount with the page's money sign after it, when it has one.
std::string Dinero(const Informe& i, int64_t v) {
  // The non-breaking space keeps the amount and its sign on one line. The result is HTML, so it
  // must not go through Escapa again.
  return i.moneda.empty() ? Puntos(v) : Puntos(v) + "&#160;" + Escapa(i.moneda);
}

// A column head of amounts, the money sign after it.
std::string CabezaDinero(const Informe& i, const std::string& s) {
  return CabezaN(i.moneda.empty() ? s : s + " (" + Escapa(i.moneda) + ")");
}

// The change from `antes` to `ahora` in per cent, one decimal with a comma:
// "+5,2 %"; empty when `antes` is 0.
std::string Cambio(int64_t ahora, int64_t antes) {
  // There is no base for a percentage; the callers take the empty string to mean no change to
  // show.
  if (antes == 0) return "";
  // Dividing by the absolute base makes the sign tell the direction even when last year was
  // negative: from -200 to -100 gives +50,0. The amounts become doubles before the subtraction, so
  // the difference cannot overflow an int64_t.
  const double p = (static_cast<double>(ahora) - static_cast<double>(antes)) * 100.0 /
                   std::abs(static_cast<double>(antes));
  char b[48];
  // A change that would round to nothing is set to plain 0, otherwise a small fall such as -0.03
  // would be written -0,0 rather than +0,0.
  std::snprintf(b, sizeof b, "%+.1f", std::abs(p) < 0.05 ? 0.0 : p);
  std::string r = b;
  for (char& c : r)
    if (c == '.') c = ',';
  return r + "&#160;%";
}

// "(2025: 1.234, +5,2 %)" after a total of this year.
std::string Antes(const Informe& i, int64_t ahora, int64_t antes) {
  const std::string c = Cambio(ahora, antes);
  // When last year's figure is 0 the change is left out and only the amount stays: (2025: 0).
  return " (" + std::to_string(i.anterior.ano) + ": " + Dinero(i, antes) +
         (c.empty() ? "" : ", <span class=\"cambio\">" + c + "</span>") + ")";
}

// Last year's months of a book, when the folder holds that book.
struct MesesAntes {
  // Null stands for no book last year, and TablaMeses then leaves the column out. The pointer
  // looks into the Informe, which keeps the months.
  const Meses* meses = nullptr;
  int64_t total = 0;
};

// The table beside a month chart: each month's count and amount, and the
// year's; with last year's months, their amounts in a column of their own.
std::string TablaMeses(const Informe& i, const char* id, const char* titulo, const char* cuenta,
                       const Cuentas& cuentas, const Meses& importes, int64_t total_cuentas,
                       int64_t total, const MesesAntes& antes) {
  std::string s = std::string("<table class=\"cifras\" id=\"") + id + "\">\n<caption>" + titulo +
                  "</caption>\n<thead><tr>" + Cabeza("Mes") + CabezaN(cuenta) +
                  CabezaDinero(i, "Importe");
  // The column for last year is added in three places, head, rows and foot, under the same
  // condition; they must change together or the rows stop lining up.
  if (antes.meses) s += CabezaDinero(i, std::to_string(i.anterior.ano));
  s += "</tr></thead>\n<tbody>\n";
  for (size_t m = 0; m < kMeses; ++m) {
    s += "<tr>" + Celda(kMes[m]) + CeldaN(cuentas[m]) + CeldaN(importes[m]);
    if (antes.meses) s += CeldaN((*antes.meses)[m]);
    s += "</tr>\n";
  }
  // The totals come from the caller and are not added up here, so they must belong to the same
  // months as the rows.
  s += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>" + CeldaN(total_cuentas) + CeldaN(total);
  if (antes.meses) s += CeldaN(antes.total);
  return s + "</tr></tfoot>\n</table>\n";
}

// Only exactly 1 takes the singular, so 0 reads "0 socios". The words may carry a verb, as in "1
// compra tiene" and "2 compras tienen", to keep the sentence in agreement.
std::string Plural(int64_t n, const char* uno, const char* varios) {
  return Puntos(n) + " " + (n == 1 ? uno : varios);
}

// The file a section draws on; a missing file, or a journal beside it.
std::string Fuente(const Libro& l, const char* que) {
  // Only builds the notice: each section calls this first and then returns early on the same
  // `hay`, closing its own section tag.
  if (!l.hay)
    return "<p class=\"falta\">No hay " + std::string(que) + " en la carpeta (" +
           Escapa(l.fichero) + "): esta parte del informe queda vacía.</p>\n";
  std::string s = "<p class=\"fuente\">Del fichero " + Escapa(l.fichero) + ".</p>\n";
  // A journal does not stop the section: the figures are shown with the warning above them.
  if (l.diario)
    s += "<p class=\"falta\">Junto al libro hay un diario (" + Escapa(l.fichero) +
         ".jrn): su último cambio quedó a medias, y estas cifras pueden no tenerlo. Abrir el "
         "libro en el programa lo termina o lo deshace.</p>\n";
  return s;
}

// The range the month charts of purchases and expenses share: both books,
// this year's and last year's.
Rango RangoMeses(const Informe& i) {
  Rango r;
  // Only books that are there count. Last year's go in under the same condition that draws their
  // line, so its points stay within the range. With no book at all the range stays 0 to 0, which
  // EscalaDe accepts.
  if (i.libro_socios.hay) r.Mete(i.compras.meses);
  if (i.libro_gastos.hay) r.Mete(i.gastos.meses);
  if (i.anterior.libro_socios.hay) r.Mete(i.anterior.compras.meses);
  if (i.anterior.libro_gastos.hay) r.Mete(i.anterior.gastos.meses);
  return r;
}

// Shared by the sections of members and expenses; SeccionBalance has its own wording, which also
// takes in the difference.
const char kMismaEscala[] =
    "<p class=\"escala\">Las compras y los gastos, mes a mes, se dibujan en todo el informe "
    "a una misma escala.</p>\n";

// The legend of a month chart: its bars, and last year's line.
std::string Leyenda(const std::vector<std::pair<std::string, std::string>>& barras,
                    const std::string& linea) {
  // Each pair is the name of a colour variable of kEstilo, without its dashes, and the text beside
  // the square. An empty `linea` leaves out the dashed sample.
  std::string s = "<span class=\"leyenda\">";
  for (const auto& [color, que] : barras)
    s += "<span style=\"background:var(--" + color + ")\"></span>" + que;
  if (!linea.empty()) s += "<span class=\"linea\"></span>" + linea;
  return s + "</span>";
}

// Member numbers as a list: "nº 4, 17 y 301".
std::string Numeros(const std::vector<int32_t>& v) {
  // The last number is joined with "y", the others with commas; a single one gives "nº 4".
  // SeccionSocios calls it only with a list that has something in it.
  std::string s = "nº ";
  for (size_t k = 0; k < v.size(); ++k)
    s += (k == 0 ? "" : k + 1 == v.size() ? " y " : ", ") + std::to_string(v[k]);
  return s;
}

// Text, then the month chart, then the month table beside the list of best buyers. Each early
// return must close the tags open at that point, since the sections are simply joined one after
// another.
std::string SeccionSocios(const Informe& i) {
  const Compras& c = i.compras;
  const Anterior& a = i.anterior;
  std::string s = "<section id=\"socios\" class=\"pagina\">\n<h2>Socios y sus compras</h2>\n" +
                  Fuente(i.libro_socios, "registro de socios del año");
  if (!i.libro_socios.hay) return s + "</section>\n";
  s += "<p>" + Plural(c.socios, "socio", "socios") + " en el registro" +
       (a.libro_socios.hay ? " (" + std::to_string(a.ano) + ": " + Puntos(a.compras.socios) + ")"
                           : std::string()) +
       "; " + Plural(static_cast<int64_t>(c.compradores.size()), "compró", "compraron") +
       " en el año. Compras del año: <b class=\"total\">" + Dinero(i, c.total) + "</b>" +
       (a.libro_socios.hay ? Antes(i, c.total, a.compras.total) : std::string()) + " en " +
       Plural(c.compras, "compra", "compras") + ".</p>\n";
  if (a.libro_socios.hay) {
    // Last year's register goes first and this year's second; the sentence below reads entran as
    // those who joined and salen as those who left, so the order matters.
    const Altas altas = Cambios(a.compras, c);
    // The sentence is put together in two halves, one for those who came in and one for those who
    // left, each with a form for none, one and several: "Desde 2025 entró un socio (nº 301) y no
    // salió ninguno."
    s += "<p id=\"altas\">Desde " + std::to_string(a.ano) + " ";
    s += altas.entran.empty()
             ? std::string("no entró ningún socio")
             : (altas.entran.size() == 1
                    ? "entró un socio ("
                    : "entraron " + Puntos(static_cast<int64_t>(altas.entran.size())) +
                          " socios (") +
                   Numeros(altas.entran) + ")";
    s += altas.salen.empty()
             ? std::string(" y no salió ninguno")
             : std::string(altas.salen.size() == 1
                               ? " y salió uno ("
                               : " y salieron " + Puntos(static_cast<int64_t>(altas.salen.size())) +
                                     " (") +
                   Numeros(altas.salen) + ")";
    s += ".</p>\n";
  }
  if (c.fuera > 0)
    s += "<p class=\"nota\">" + Plural(c.fuera, "compra tiene", "compras tienen") +
         " un mes que no es del 1 al 12 (importe " + Puntos(c.fuera_importe) +
         ") y quedan fuera de estas sumas.</p>\n";
  // Worded so that a point's title reads "Enero de 2025: 1.234".
  const std::string antes = "de " + std::to_string(a.ano);
  // Built even when last year's book is missing; the chart then gets a null pointer instead. Its
  // class goes unused, because GraficoMeses gives the line the class anterior.
  const Serie linea{antes, "compras", &a.compras.meses};
  s += "<figure class=\"meses\">\n<figcaption>Compras de los socios, mes a mes" +
       (a.libro_socios.hay ? Leyenda({{"compras", std::to_string(i.ano)}}, std::to_string(a.ano))
                           : std::string()) +
       "</figcaption>\n" +
       GraficoMeses("Compras de los socios, mes a mes", {{"compras", "compras", &c.meses}}, true,
                    RangoMeses(i), a.libro_socios.hay ? &linea : nullptr) +
       "</figure>\n" + kMismaEscala;
  // Opens the pair of blocks that stand side by side when the page is wide enough.
  s +=
      "<div class=\"lado\">\n" +
      TablaMeses(i, "tabla-compras", "Compras de los socios por mes", "Compras", c.compras_mes,
                 c.meses, c.compras, c.total,
                 a.libro_socios.hay ? MesesAntes{&a.compras.meses, a.compras.total} : MesesAntes{});
  s += "<div>\n<h3>Los socios que más compraron</h3>\n";
  // Closes the inner block, the pair and the section, the same three that the normal end closes
  // after its table.
  if (c.mejores.empty())
    return s + "<p>Ningún socio compró en el año.</p>\n</div>\n</div>\n</section>\n";
  s += "<table class=\"cifras\" id=\"tabla-mejores\">\n<thead><tr>" + CabezaN("Puesto") +
       CabezaN("Nº socio") + Cabeza("Nombre") + CabezaN("Compras") + CabezaDinero(i, "Importe") +
       "</tr></thead>\n<tbody>\n";
  // The place is simply the position in the list, which is shown in the order given, so two
  // members with equal amounts still get different places.
  for (size_t k = 0; k < c.mejores.size(); ++k) {
    const Comprador& q = c.mejores[k];
    s += "<tr><td class=\"n\">" + std::to_string(k + 1) + "</td>" + CeldaN(q.NSocio) +
         Celda(Escapa(q.nombre)) + CeldaN(q.compras) + CeldaN(q.total) + "</tr>\n";
  }
  return s + "</tbody>\n</table>\n</div>\n</div>\n</section>\n";
}

// Built like SeccionSocios, with the suppliers' chart and table in place of the best buyers.
std::string SeccionGastos(const Informe& i) {
  const Gastos& g = i.gastos;
  const Anterior& a = i.anterior;
  std::string s = "<section id=\"gastos\" class=\"pagina\">\n<h2>Gastos internos</h2>\n" +
                  Fuente(i.libro_gastos, "libro de gastos internos del año");
  if (!i.libro_gastos.hay) return s + "</section>\n";
  s += "<p>" + Plural(g.lineas, "línea", "líneas") + " de gasto de " +
       Plural(static_cast<int64_t>(g.proveedores.size()), "proveedor", "proveedores") +
       "; total del año: <b class=\"total\">" + Dinero(i, g.total) + "</b>" +
       (a.libro_gastos.hay ? Antes(i, g.total, a.gastos.total) : std::string()) + ".</p>\n";
  if (g.fuera > 0)
    s += "<p class=\"nota\">" + Plural(g.fuera, "línea tiene", "líneas tienen") +
         " un mes que no es del 1 al 12 (importe " + Puntos(g.fuera_importe) +
         ") y quedan fuera de estas sumas.</p>\n";
  // These lines are not left out: their month counts even though the year differs, and the note
  // tells the reader so.
  if (g.otro_ano > 0)
    s += "<p class=\"nota\">" + Plural(g.otro_ano, "línea lleva", "líneas llevan") +
         " la fecha de otro año; se cuentan en su mes.</p>\n";
  const Serie linea{"de " + std::to_string(a.ano), "gastos", &a.gastos.meses};
  s += "<figure class=\"meses\">\n<figcaption>Gastos internos, mes a mes" +
       (a.libro_gastos.hay ? Leyenda({{"gastos", std::to_string(i.ano)}}, std::to_string(a.ano))
                           : std::string()) +
       "</figcaption>\n" +
       GraficoMeses("Gastos internos, mes a mes", {{"gastos", "gastos", &g.meses}}, true,
                    RangoMeses(i), a.libro_gastos.hay ? &linea : nullptr) +
       "</figure>\n" + kMismaEscala;
  s += TablaMeses(i, "tabla-gastos", "Gastos internos por mes", "Líneas", g.lineas_mes, g.meses,
                  g.lineas, g.total,
                  a.libro_gastos.hay ? MesesAntes{&a.gastos.meses, a.gastos.total} : MesesAntes{});
  s += "<h3>Por proveedor</h3>\n";
  // Returning here also means that GraficoProveedores gets at least one supplier.
  if (g.proveedores.empty()) return s + "<p>Ningún gasto en el año.</p>\n</section>\n";
  s += "<figure>\n<figcaption>Gastos por proveedor, de mayor a menor</figcaption>\n" +
       GraficoProveedores("Gastos por proveedor, de mayor a menor", g.proveedores) + "</figure>\n";
  s += "<table class=\"cifras\" id=\"tabla-proveedores\">\n<thead><tr>" + Cabeza("Proveedor") +
       CabezaN("Líneas") + CabezaDinero(i, "Importe") + "</tr></thead>\n<tbody>\n";
  // The same list in the same order as the chart, so that rows and bars can be read together.
  for (const Proveedor& p : g.proveedores)
    s += "<tr>" + Celda(Tres(p.numero)) + CeldaN(p.lineas) + CeldaN(p.total) + "</tr>\n";
  s += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>" + CeldaN(g.lineas) + CeldaN(g.total) +
       "</tr></tfoot>\n</table>\n";
  return s + "</section>\n";
}

// Unlike the three sections after it, this one lacks the class pagina, so in print it follows the
// summary without a page break.
std::string SeccionBalance(const Informe& i) {
  std::string s = "<section id=\"balance\">\n<h2>Balance: compras de los socios y gastos</h2>\n";
  // With one book missing, the difference would just repeat the other book, so nothing is worked
  // out; the notice names the absent file, or says both are.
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
  Meses d{};
  for (size_t m = 0; m < kMeses; ++m) d[m] = c[m] - g[m];
  // Taken from the yearly totals, not added up from d.
  const int64_t diferencia = i.compras.total - i.gastos.total;
  const Anterior& a = i.anterior;
  // Last year's difference needs both of last year's books.
  const bool antes = a.libro_socios.hay && a.libro_gastos.hay;
  s += "<p>Compras de los socios menos gastos internos en el año: <b class=\"total\">" +
       Dinero(i, diferencia) + "</b>" +
       (antes ? Antes(i, diferencia, a.compras.total - a.gastos.total) : std::string()) + ".</p>\n";
  // The differences on the month charts' scale: their chart is as high as
  // their range needs at that scale.
  const Rango rango = RangoMeses(i);
  // Kept apart from `rango`: differences can go below zero when neither book does, and they set
  // only the height of their own chart.
  Rango diferencias;
  diferencias.Mete(d);
  // Pixels for one unit of amount on the shared scale. The least divisor of 1 covers months that
  // are all zero. With a range of 0 to 3000 it is 150 / 3000 = 0.05.
  const double por_unidad =
      kAltoMeses / std::max(1.0, static_cast<double>(rango.hi) - static_cast<double>(rango.lo));
  // At 0.05 a unit, differences from -400 to 1000 need 1400 * 0.05 = 70 pixels, so a bar of 500 is
  // 25 high here and in the other charts. The least height of 1 keeps the chart valid when the
  // differences are all zero.
  const double alto_diferencias = std::max(1.0, por_unidad * (static_cast<double>(diferencias.hi) -
                                                              static_cast<double>(diferencias.lo)));
  s += "<p class=\"escala\">Las compras y los gastos, mes a mes, se dibujan en todo el informe "
       "a una misma escala, también la diferencia.</p>\n";
  // Last year's line is left out of this chart, which already has two series, but `rango` still
  // takes in last year, so the bars match those of the other sections.
  s += "<figure class=\"meses\">\n<figcaption>Compras y gastos, mes a mes" +
       Leyenda({{"compras", "compras de los socios"}, {"gastos", "gastos internos"}}, "") +
       "</figcaption>\n" +
       GraficoMeses("Compras de los socios y gastos internos, mes a mes",
                    {{"compras de los socios", "compras", &c}, {"gastos internos", "gastos", &g}},
                    true, rango) +
       "</figure>\n<figure class=\"meses\" id=\"diferencias\">\n<figcaption>Diferencia, mes a mes: "
       "compras "
       "menos gastos; bajo el eje, los meses de más gastos que compras</figcaption>\n" +
       GraficoMeses("Diferencia entre compras y gastos, mes a mes",
                    {{"diferencia", "diferencia", &d}}, true, diferencias, nullptr,
                    alto_diferencias) +
       "</figure>\n";
  s += "<table class=\"cifras\" id=\"tabla-balance\">\n<thead><tr>" + Cabeza("Mes") +
       CabezaDinero(i, "Compras de los socios") + CabezaDinero(i, "Gastos internos") +
       CabezaDinero(i, "Diferencia") + "</tr></thead>\n<tbody>\n";
  for (size_t m = 0; m < kMeses; ++m)
    s += "<tr>" + Celda(kMes[m]) + CeldaN(c[m]) + CeldaN(g[m]) + CeldaN(d[m]) + "</tr>\n";
  s += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>" + CeldaN(i.compras.total) +
       CeldaN(i.gastos.total) + CeldaN(diferencia) + "</tr></tfoot>\n</table>\n";
  return s + "</section>\n";
}

// One table for each place, set in columns by the style; places and articles keep the order they
// come in.
std::string SeccionPrecios(const Informe& i) {
  const Precios& p = i.precios;
  std::string s =
      "<section id=\"precios\" class=\"pagina\">\n<h2>Listado de precios por ubicación</h2>\n" +
      Fuente(i.libro_precios, "listado de precios");
  if (!i.libro_precios.hay) return s + "</section>\n";
  s += "<p>" + Plural(p.articulos, "artículo", "artículos") + " en " +
       Plural(static_cast<int64_t>(p.lugares.size()), "ubicación", "ubicaciones") + ".</p>\n";
  s += "<div class=\"columnas\">\n";
  for (const Lugar& l : p.lugares) {
    // An article with no place still needs a heading over its table, so the empty name gets words
    // of its own.
    s += "<h3>" + (l.nombre.empty() ? std::string("Sin ubicación") : Escapa(l.nombre)) + "</h3>\n";
    s += "<table class=\"cifras precios\">\n<thead><tr>" + Cabeza("Artículo") +
         CabezaDinero(i, "No socios") + CabezaDinero(i, "Socios") + "</tr></thead>\n<tbody>\n";
    for (const Articulo& a : l.articulos)
      s += "<tr>" + Celda(Escapa(a.nombre)) + CeldaN(a.precio) + CeldaN(a.precio_socio) + "</tr>\n";
    s += "</tbody>\n</table>\n";
  }
  return s + "</div>\n</section>\n";
}

// The year's figures at a glance, then a table of them beside last year's.
std::string Resumen(const Informe& i) {
  const Anterior& a = i.anterior;
  std::string s = "<section id=\"resumen\">\n<div class=\"resumen\">\n";
  // Appends to s by reference, so the boxes come out in the order of the calls. The value must
  // already be HTML.
  const auto cifra = [&](const char* que, const std::string& v) {
    s += "<div>" + std::string(que) + "<b>" + v + "</b></div>\n";
  };
  const bool balance = i.libro_socios.hay && i.libro_gastos.hay;
  if (i.libro_socios.hay) {
    cifra("Socios", Puntos(i.compras.socios));
    cifra("Compras de los socios", Dinero(i, i.compras.total));
  }
  if (i.libro_gastos.hay) cifra("Gastos internos", Dinero(i, i.gastos.total));
  if (balance) cifra("Diferencia", Dinero(i, i.compras.total - i.gastos.total));
  if (i.libro_precios.hay) cifra("Artículos", Puntos(i.precios.articulos));
  s += "</div>\n";
  // With the price list alone there is nothing to compare by year, so the boxes are enough.
  if (!i.libro_socios.hay && !i.libro_gastos.hay) return s + "</section>\n";

  // One of last year's books is enough to open the two extra columns, so a row may lack its own
  // figure while the columns exist.
  const bool antes = a.libro_socios.hay || a.libro_gastos.hay;
  s += "<table class=\"cifras\" id=\"tabla-resumen\">\n<thead><tr><th scope=\"col\"></th>" +
       CabezaN(std::to_string(i.ano));
  if (antes) s += CabezaN(std::to_string(a.ano)) + CabezaN("Cambio");
  s += "</tr></thead>\n<tbody>\n";
  // A row: this year's figure, and last year's with the change where that
  // book is there.
  const auto fila = [&](const char* que, bool hay, int64_t v, bool hay_antes, int64_t w,
                        bool dinero) {
    // Rows of a missing book are skipped whole, rather than shown as zeros that could be taken for
    // real figures.
    if (!hay) return;
    const auto cifra_de = [&](int64_t x) { return dinero ? Dinero(i, x) : Puntos(x); };
    s += "<tr><th scope=\"row\">" + std::string(que) + "</th>" + CeldaT(cifra_de(v));
    // Two empty cells keep the row as wide as the head when this row's book is missing for last
    // year. If last year's figure is 0, its amount is shown and the change cell is empty.
    if (antes)
      s += hay_antes ? CeldaT(cifra_de(w)) + CeldaT(Cambio(v, w)) : CeldaT("") + CeldaT("");
    s += "</tr>\n";
  };
  fila("Socios", i.libro_socios.hay, i.compras.socios, a.libro_socios.hay, a.compras.socios, false);
  fila("Compras de los socios", i.libro_socios.hay, i.compras.total, a.libro_socios.hay,
       a.compras.total, true);
  fila("Gastos internos", i.libro_gastos.hay, i.gastos.total, a.libro_gastos.hay, a.gastos.total,
       true);
  fila("Diferencia", balance, i.compras.total - i.gastos.total,
       a.libro_socios.hay && a.libro_gastos.hay, a.compras.total - a.gastos.total, true);
  return s + "</tbody>\n</table>\n</section>\n";
}

}  // namespace

// One pass over the source, so an ampersand just written is not escaped again: a<b&c gives
// a&lt;b&amp;c. Both quotes are covered, so the result also fits in an attribute. The bytes of
// accented letters in UTF-8 match none of the cases and pass unchanged. Applying it twice would
// show the entities to the reader.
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
  // The sign is put back at the end, so the grouping sees digits only.
  std::string d = std::to_string(u), r;
  for (size_t k = 0; k < d.size(); ++k) {
    // Counts the digits still to come: 1234567 gets a point before its second and fifth digits,
    // 1.234.567. The test on k keeps a number such as 123456 from starting with one.
    if (k > 0 && (d.size() - k) % 3 == 0) r += '.';
    r += d[k];
  }
  return v < 0 ? "-" + r : r;
}

// Joins the head, the style and the sections into one document. Each section deals with its own
// missing book, so none is skipped here.
std::string Pagina(const Informe& i) {
  const std::string ano = std::to_string(i.ano);
  const Anterior& a = i.anterior;
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Informe del año " +
      ano + "</title>\n<style>" + kEstilo +
      "</style>\n</head>\n<body>\n<header>\n<h1>Informe del año " + ano +
      "</h1>\n<p>Libros de la carpeta " + Escapa(i.carpeta) + "; hecho el " + Escapa(i.fecha) +
      ". " +
      (i.moneda.empty() ? std::string("Importes en unidades enteras, como los guardan los libros.")
                        : "Importes en " + Escapa(i.moneda) + ".");
  // Names the files that last year's figures come from, one or both, under the same condition that
  // gives the summary its extra columns.
  if (a.libro_socios.hay || a.libro_gastos.hay) {
    const std::string libros =
        a.libro_socios.hay && a.libro_gastos.hay
            ? Escapa(a.libro_socios.fichero) + " y " + Escapa(a.libro_gastos.fichero)
        : a.libro_socios.hay ? Escapa(a.libro_socios.fichero)
                             : Escapa(a.libro_gastos.fichero);
    s += " Junto a cada cifra, la del año " + std::to_string(a.ano) + " (de " + libros + ").";
  }
  s += "</p>\n</header>\n";
  // In print the summary and the balance run on together after the header; the next three each
  // start a new page through the class pagina.
  s += Resumen(i) + SeccionBalance(i) + SeccionSocios(i) + SeccionGastos(i) + SeccionPrecios(i);
  return s + "</body>\n</html>\n";
}

}  // namespace informe
