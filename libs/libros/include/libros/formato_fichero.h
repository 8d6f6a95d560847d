// The record file format as bytes: a 245-byte header, then one slot per
// record, each a 5-byte index entry followed by the record's bytes. Numbers
// are little-endian. The reader and the files built for tests take their
// offsets and codes from here.
#pragma once

#include <cstdint>

namespace libro {

// The header.
constexpr int64_t kCabecera = 245;
constexpr char kFirma[] = "BDatos::KW::";  // bytes 0-12, with its NUL
constexpr int kLargoFirma = 13;
constexpr int kPosFin = 13;  // the end-of-file byte
constexpr uint8_t kFin = 0x1A;
constexpr int kPosVersion = 14;   // the format version: 1,
constexpr int kPosRevision = 15;  // and 0
// The using program's part: its name, its version and revision, and 200
// bytes of its own.
constexpr int kPosPrograma = 16;
constexpr int kLargoPrograma = 15;
constexpr int kPosVersionPrograma = 31;
constexpr int kPosRevisionPrograma = 32;
constexpr int kPosOtros = 33;
constexpr int kLargoOtros = 200;
constexpr int kPosRegistros = 233;  // NRegistros: the live records
constexpr int kPosTotal = 237;      // NRegTotal: the slots, live and free
constexpr int kPosTamano = 241;     // SizeReg: the bytes of a record
constexpr int32_t kTamanoMaximo = 0xFFFF;

// An index entry: its code, then the number of the record area it names.
constexpr int64_t kEntrada = 5;
constexpr uint8_t kVivo = 0x20, kLibre = 0x2A;
constexpr int64_t kPosNumeroArea = 1;  // within an entry: the area's number, after the code

inline int32_t Lee32(const uint8_t* p) {
  const uint32_t v =
      uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}

inline void Pon32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u), p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16), p[3] = static_cast<uint8_t>(u >> 24);
}

// Bytes of a slot, and where slot k (its index entry) and record area a
// (its record's bytes) start, for records of `tamano` bytes.
constexpr int64_t TamanoSlot(int32_t tamano) { return int64_t{tamano} + kEntrada; }
constexpr int64_t PosSlot(int32_t tamano, int64_t k) { return kCabecera + k * TamanoSlot(tamano); }
constexpr int64_t PosArea(int32_t tamano, int64_t a) { return PosSlot(tamano, a) + kEntrada; }

}  // namespace libro
