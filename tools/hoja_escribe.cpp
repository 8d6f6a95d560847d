// The workbook writer, through libxlsxwriter, which writes to a file name
// only: the workbook goes to a file in a private temporary folder, is read
// back whole and both are removed, so that the caller places the bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dos/archivo.h"
#include "hoja_calculo.h"
#include "idioma.h"

namespace hoja {
namespace {

// Characters of UTF-8 text, for the columns' widths.
size_t Caracteres(const std::string& s) {
  // Continuation bytes (10xxxxxx) are passed over, so each character counts once: "Nº" is three
  // bytes and two characters.
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The digits of a whole number with its thousands separators.
size_t Anchura(double n) {
  // For -1234567 the text has 8 characters, 7 of them digits, which take (7 - 1) / 3 = 2
  // separators: 10 in all. Any fraction is cut off first.
  const std::string s = std::to_string(static_cast<long long>(n));
  const size_t cifras = s.size() - (s[0] == '-');
  return s.size() + (cifras - 1) / 3;
}

// A private temporary folder and the workbook's file in it, both removed at
// the end.
struct Temporal {
  // The file goes before the folder, since rmdir removes only an empty one. A name left empty
  // means there is nothing of that kind to remove.
  std::string carpeta, fichero;
  ~Temporal() {
    if (!fichero.empty()) ::unlink(fichero.c_str());
    if (!carpeta.empty()) ::rmdir(carpeta.c_str());
  }
};

bool LeeEntero(const std::string& fichero, std::string* bytes, std::string* error) {
  dos::Descriptor fd(::open(fichero.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    *error = idioma::Txt(_("%s: cannot be read back: %s"), fichero.c_str(), std::strerror(errno));
    return false;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  // A false that leaves errno at 0 is reported as EIO, so the message still carries a reason.
  if (!dos::read_at(fd.get(), bytes->data(), bytes->size(), 0)) {
    *error = idioma::Txt(_("%s: cannot be read back: %s"), fichero.c_str(),
                         std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}

}  // namespace

bool Escribe(const std::vector<HojaNueva>& hojas, const std::string& carpeta, std::string* bytes,
             std::string* error) {
  // Declared before anything is made on disk, so that every return below removes the file and the
  // folder, the successful one only after the bytes are read back.
  Temporal t;
  std::string plantilla = carpeta + "/bdatos-xlsx.XXXXXX";
  // mkdtemp replaces the X's in place, which is why it gets a writable string; `plantilla` is the
  // folder's real name from here on.
  if (!::mkdtemp(plantilla.data())) {
    *error = idioma::Txt(_("%s: cannot make a temporary folder in it: %s"), carpeta.c_str(),
                         std::strerror(errno));
    return false;
  }
  // Set only once the folder exists, so a failed mkdtemp leaves the destructor nothing to do.
  t.carpeta = plantilla;
  t.fichero = t.carpeta + "/libro.xlsx";

  lxw_workbook_options opciones{};
  // The library's own working files go into the private folder as well. It gets a pointer into
  // t.carpeta, which must not change while the workbook is open.
  opciones.tmpdir = t.carpeta.data();
  lxw_workbook* wb = workbook_new_opt(t.fichero.c_str(), &opciones);
  if (!wb) {
    *error = _("the workbook cannot be started (out of memory)");
    return false;
  }
  // The formats belong to the workbook and are freed with it, so none is released here.
  lxw_format* cabecera = workbook_add_format(wb);
  format_set_bold(cabecera);
  lxw_format* texto = workbook_add_format(wb);
  format_set_num_format(texto, "@");
  lxw_format* numero = workbook_add_format(wb);
  format_set_num_format(numero, "0");
  lxw_format* entero = workbook_add_format(wb);
  format_set_num_format(entero, "#,##0");
  lxw_format* fecha = workbook_add_format(wb);
  format_set_num_format(fecha, "dd/mm/yyyy");

  lxw_error fallo = LXW_NO_ERROR;
  // Keeps the first error and lets the writing go on; there is no early return because
  // workbook_close must still run to free the workbook.
  auto mira = [&](lxw_error e) {
    if (fallo == LXW_NO_ERROR) fallo = e;
  };
  for (const HojaNueva& h : hojas) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, h.nombre.c_str());
    if (!ws) {
      mira(LXW_ERROR_MEMORY_MALLOC_FAILED);
      // Leaves the loop rather than the function, so that the workbook is closed below.
      break;
    }
    std::vector<size_t> anchos(h.columnas.size());
    for (size_t j = 0; j < h.columnas.size(); ++j) {
      mira(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(j), h.columnas[j].titulo.c_str(),
                                  cabecera));
      anchos[j] = Caracteres(h.columnas[j].titulo) + 1;
    }
    for (size_t i = 0; i < h.filas.size(); ++i) {
      // Row 0 holds the titles, so data row i goes to sheet row i + 1.
      const auto fila = static_cast<lxw_row_t>(i + 1);
      for (size_t j = 0; j < h.columnas.size() && j < h.filas[i].size(); ++j) {
        const Valor& v = h.filas[i][j];
        const auto col = static_cast<lxw_col_t>(j);
        // An empty value writes no cell and does not widen its column.
        if (v.vacio) continue;
        switch (h.columnas[j].formato) {
          case Formato::kTexto:
            mira(worksheet_write_string(ws, fila, col, v.texto.c_str(), texto));
            anchos[j] = std::max(anchos[j], Caracteres(v.texto));
            break;
          case Formato::kNumero:
            mira(worksheet_write_number(ws, fila, col, v.numero, numero));
            anchos[j] =
                std::max(anchos[j], std::to_string(static_cast<long long>(v.numero)).size());
            break;
          case Formato::kEntero:
            mira(worksheet_write_number(ws, fila, col, v.numero, entero));
            anchos[j] = std::max(anchos[j], Anchura(v.numero));
            break;
          case Formato::kFecha:
            mira(worksheet_write_number(ws, fila, col, v.numero, fecha));
            // A date shown as dd/mm/yyyy takes ten characters whatever its serial.
            anchos[j] = std::max<size_t>(anchos[j], 10);
            break;
        }
      }
    }
    for (size_t j = 0; j < anchos.size(); ++j) {
      const auto col = static_cast<lxw_col_t>(j);
      // Two characters of margin, and never wider than 60: a longest text of 9 gives a width of
      // 11, one of 200 gives 60.
      mira(worksheet_set_column(ws, col, col,
                                static_cast<double>(std::min<size_t>(anchos[j] + 2, 60)), nullptr));
    }
    worksheet_freeze_panes(ws, 1, 0);
  }
  // This is the call that writes the file, and it frees the workbook whether or not it succeeds.
  // Its error counts only when no earlier one was kept.
  const lxw_error cierre = workbook_close(wb);
  if (fallo == LXW_NO_ERROR) fallo = cierre;
  if (fallo != LXW_NO_ERROR) {
    *error = idioma::Txt(_("the workbook cannot be written: %s"), lxw_strerror(fallo));
    return false;
  }
  return LeeEntero(t.fichero, bytes, error);
}

}  // namespace hoja
