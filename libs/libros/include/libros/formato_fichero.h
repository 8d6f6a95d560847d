// The record file format as bytes: a 245-byte header, then one slot per
// record, each a 5-byte index entry followed by the record's bytes. Numbers
// are little-endian. Everything that reads, writes or builds a record file
// takes its layout, offsets and codes from here; header only, so that the
// record file library needs nothing else of libros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace libro {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record files are little-endian");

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

// The same layout as structures, for code that holds a header or an entry
// whole.
#pragma pack(push, 1)

// The using program's part of the header.
struct YourHeader {
  char ProgName[kLargoPrograma];
  char VerHi;
  char VerLow;
  char Other[kLargoOtros];
};

struct Header {
  char NBD[kLargoFirma];  // "BDatos::KW::"
  char Eof_Code;          // kFin
  char VerHi;             // 1
  char VerLow;            // 0
  YourHeader MyHeader;
  int32_t NRegistros;  // live records
  int32_t NRegTotal;   // slots, live and free
  int32_t SizeReg;     // bytes per record
};

// Index entry: code kVivo or kLibre; pos names the record area.
struct BTree {
  char code;
  int32_t pos;
};

#pragma pack(pop)

static_assert(sizeof(Header) == kCabecera && sizeof(BTree) == kEntrada);
static_assert(sizeof(YourHeader) == kPosRegistros - kPosPrograma);
static_assert(offsetof(Header, NBD) == 0 && offsetof(Header, Eof_Code) == kPosFin);
static_assert(offsetof(Header, VerHi) == kPosVersion && offsetof(Header, VerLow) == kPosRevision);
static_assert(offsetof(Header, MyHeader) == kPosPrograma);
static_assert(offsetof(Header, MyHeader) + offsetof(YourHeader, VerHi) == kPosVersionPrograma);
static_assert(offsetof(Header, MyHeader) + offsetof(YourHeader, VerLow) == kPosRevisionPrograma);
static_assert(offsetof(Header, MyHeader) + offsetof(YourHeader, Other) == kPosOtros);
static_assert(offsetof(Header, NRegistros) == kPosRegistros);
static_assert(offsetof(Header, NRegTotal) == kPosTotal);
static_assert(offsetof(Header, SizeReg) == kPosTamano);
static_assert(offsetof(BTree, pos) == kPosNumeroArea);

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

// The header of a file of `total` slots, `registros` of them live, of
// records of `tamano` bytes: signature, version 1.0, the using program's
// part `programa`. A new file's is NuevaCabecera().
inline Header NuevaCabecera(int32_t registros = 0, int32_t total = 0, int32_t tamano = 0,
                            const YourHeader& programa = {}) {
  Header h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.NBD, kFirma, kLargoFirma);
  h.Eof_Code = static_cast<char>(kFin);
  h.VerHi = 1;
  h.VerLow = 0;
  h.MyHeader = programa;
  h.NRegistros = registros;
  h.NRegTotal = total;
  h.SizeReg = tamano;
  return h;
}

// Writes index entry `code`, naming area `area`, at p.
inline void PonEntrada(uint8_t* p, uint8_t code, int32_t area) {
  p[0] = code;
  Pon32(p + kPosNumeroArea, area);
}

}  // namespace libro
