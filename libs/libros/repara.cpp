/*
 * Rebuilds a record file in memory: it settles the record size, counts the whole slots, gathers
 * the usable live entries and writes a corrected header and entry table over a copy. Afterwards
 * the M entries name each area from 0 to M-1 exactly once, live ones first, while the other bytes
 * of the slots stay as found. The changes are tallied in r. The output must not be the input
 * vector itself, since it is assigned from it.
 */
#include "libros/repara.h"

#include <algorithm>
#include <cstring>

#include "libros/formato_fichero.h"
#include "libros/lector.h"
#include "mensajes.h"

namespace libro {

bool Repara(const std::vector<uint8_t>& f, int32_t tamano_nombre, std::vector<uint8_t>* out,
            Reparacion* r, std::string* error) {
  *r = Reparacion{};
  const bool cabecera = std::ssize(f) >= kCabecera;
  const int32_t suyo = cabecera ? Lee32(&f[kPosTamano]) : -1;
  const bool suyo_valido = suyo >= 0 && suyo <= kTamanoMaximo;
  int32_t S = suyo;
  // A positive size from the name beats the header's: name 128 and header 100 give 128. Without
  // one the header's must be valid, and on failure out is left untouched.
  if (tamano_nombre > 0 && suyo != tamano_nombre) {
    S = tamano_nombre;
  } else if (!suyo_valido) {
    *error =
        Txt(_("the record size %d is not a valid one and the file's name tells no book"), suyo);
    return false;
  }
  if (!cabecera) {
    r->cabecera.push_back(
        Txt(_("the file held %zu bytes, less than a header: a new header"), f.size()));
  } else {
    if (std::memcmp(f.data(), kFirma, kLargoFirma) != 0) r->cabecera.push_back(_("signature"));
    if (f[kPosFin] != kFin) r->cabecera.push_back(_("byte 13"));
    if (f[kPosVersion] != 1 || f[kPosRevision] != 0) r->cabecera.push_back(_("format version"));
    if (S != suyo) r->cabecera.push_back(Txt(_("record size %d to %d"), suyo, S));
  }
  r->tamano = S;
  const int64_t slot = TamanoSlot(S);
  // The division drops a partial last slot: two and a half slots give M = 2, and the half is
  // counted in cortados.
  const int64_t M = cabecera ? (std::ssize(f) - kCabecera) / slot : 0;
  const int64_t largo = PosSlot(S, M);
  r->cortados = cabecera ? std::ssize(f) - largo : 0;

  const int32_t N = cabecera ? Lee32(&f[kPosRegistros]) : 0;
  const int32_t T = cabecera ? Lee32(&f[kPosTotal]) : 0;
  // The live entries.
  int64_t vivas = 0;
  // A count in range is believed even over entries not marked live; otherwise the unbroken run of
  // live marks from the start decides.
  if (N >= 0 && N <= M) {
    vivas = N;
  } else {
    while (vivas < M && f[static_cast<size_t>(PosSlot(S, vivas))] == kVivo) ++vivas;
  }
  std::vector<uint8_t> tomada(static_cast<size_t>(M), 0);
  std::vector<int32_t> areas;
  areas.reserve(static_cast<size_t>(vivas));
  for (int64_t k = 0; k < vivas; ++k) {
    const uint8_t* e = &f[static_cast<size_t>(PosSlot(S, k))];
    const int32_t a = Lee32(e + kPosNumeroArea);
    // The first entry to claim an area keeps it. With M = 4 and areas 2, 2, 7, only 2 survives,
    // and the free entries written below get 0, 1 and 3.
    if (a < 0 || a >= M || tomada[static_cast<size_t>(a)]) {
      ++r->descartadas;
      continue;
    }
    tomada[static_cast<size_t>(a)] = 1;
    areas.push_back(a);
    if (e[0] != kVivo) ++r->enmendadas;
  }
  r->vivos = static_cast<int32_t>(areas.size());
  if (cabecera && (N != r->vivos || T != M))
    r->cabecera.push_back(Txt(_("counts %d of %d to %d of %lld"), N, T, r->vivos, L(M)));

  out->assign(f.begin(), f.begin() + (cabecera ? largo : 0));
  out->resize(static_cast<size_t>(largo), 0);
  uint8_t* p = out->data();
  std::memcpy(p, kFirma, kLargoFirma);
  p[kPosFin] = kFin;
  p[kPosVersion] = 1;
  p[kPosRevision] = 0;
  Pon32(p + kPosRegistros, r->vivos);
  Pon32(p + kPosTotal, static_cast<int32_t>(M));
  Pon32(p + kPosTamano, S);
  int64_t k = 0;
  for (const int32_t a : areas) {
    uint8_t* e = p + PosSlot(S, k++);
    e[0] = kVivo;
    Pon32(e + kPosNumeroArea, a);
  }
  for (int64_t a = 0; a < M; ++a) {
    if (tomada[static_cast<size_t>(a)]) continue;
    uint8_t* e = p + PosSlot(S, k++);
    e[0] = kLibre;
    Pon32(e + kPosNumeroArea, static_cast<int32_t>(a));
  }
  return true;
}

}  // namespace libro
