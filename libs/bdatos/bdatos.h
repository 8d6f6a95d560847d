// BDatos: a file of fixed-size records behind a 245-byte header and a
// 5-byte index entry per slot. Inserting, deleting and sorting move index
// entries only; record bytes stay in their record area until compaction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bdatos_journal.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record files are little-endian");

#pragma pack(push, 1)

// The using program's part of the header.
struct YourHeader {
  char ProgName[15];
  char VerHi;
  char VerLow;
  char Other[200];
};

struct Header {
  char NBD[13];   // "BDatos::KW::"
  char Eof_Code;  // 0x1A
  char VerHi;     // 1
  char VerLow;    // 0
  YourHeader MyHeader;
  int32_t NRegistros;  // live records
  int32_t NRegTotal;   // slots, live and free
  int32_t SizeReg;     // bytes per record
};

// Index entry: code 0x20 live, 0x2A free; pos names the record area.
struct BTree {
  char code;
  int32_t pos;
};

#pragma pack(pop)

static_assert(sizeof(YourHeader) == 217);
static_assert(sizeof(Header) == 245);
static_assert(sizeof(BTree) == 5);

class BDatos {
 public:
  char lError;          // code of the last error
  char cError[80];      // its text
  YourHeader MyHeader;  // copied into the header of every file created

  void ObtenError(int code);
  int32_t Registros();
  int32_t NRegTotal();
  int32_t RegActual();
  BDatos();
  ~BDatos();
  BDatos(const BDatos&) = delete;
  BDatos& operator=(const BDatos&) = delete;
  // 0 on success, 1 on failure with lError and cError set. AbrirReg
  // reports error 1 for a file it cannot open, create, lock or read, and
  // error 3 for one too short for a header or of another version or record
  // size; a failed read or write in any other operation reports error 4.
  // An open file is locked: no other object or process can open it.
  int AbrirReg(const char* file, int32_t sizereg);
  void SalvaDatosUsuario(const void* datos);
  void CerrarReg();
  int EscribeReg(const void* dato, int32_t pos);
  int LeeReg(void* dato, int32_t pos);
  int InsReg(const void* dato, int32_t pos, char ab);
  int DelReg(int32_t pos);
  int ShortReg();
  int SortReg(int (*fcmp)(const void*, const void*));
  int SortRegi(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);

 private:
  FILE* handle_BDatos;  // unbuffered; all transfers go through bdatos_io
  Header BDatosHeader;
  int32_t NRegActual;
  char filename[80];
  char rError;  // 1 while no file is open
  void* A;      // sort pivot
  void* B;      // record compared with the pivot

  int32_t SlotsFichero;    // whole slots the open file holds
  int64_t LongFichero;     // its length in bytes
  std::string RutaDiario;  // "<book>.jrn"
  int Diario;              // the journal's descriptor, -1 until the first change
  bool Pendiente;          // a change failed half-way: the journal must be replayed
  bool FalloEscritura;     // a sort on the file failed to write an exchange
  // During a sort: the file mapped, and the live entries it sorts.
  const uint8_t* Vista;
  int32_t SlotsVista;
  BTree* Indice;
  int32_t IndiceN;
  // Slots read ahead for LeeReg in sequence; dropped by any change.
  bdatos_io::Buffer Lectura;
  int32_t LecturaDesde, LecturaSlots;
  uint64_t LecturaVivas, LecturaAreas;  // positions and areas LeeReg takes from it
  int32_t UltimaLeida;
  bdatos_io::Buffer Trozo, Cuerpo, Tramo, Antes, Despues;

  int Falla(int code);  // sets error `code`; returns 1
  int64_t Slot(int32_t k) const;
  int64_t Area(int32_t a) const;
  int64_t Hueco() const;  // bytes per slot
  int32_t Limite() const;
  bool CuentasSanas() const;
  bool LeeEntrada(int32_t k, BTree* e);
  bool EscribeEntrada(int32_t k, const BTree& e);
  int Accede(int32_t pos, BTree* e);
  int LeeOrden(void* dato, int32_t pos, BTree* e);
  bool AbreDiario();
  bool RecuperaAlAbrir(FILE* f, const std::string& ruta);
  bool Recupera();
  bool LeeCabecera();
  int Cambia(bdatos_io::Change& c);
  void Recorta();
  bool EnLectura(int32_t k) const;
  void SueltaLectura();
  bool LlenaLectura(int32_t k);
  int LeeRegDirecto(void* dato, int32_t pos);
  int OrdenaTramo(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);
  const void* RegistroOrden(int32_t pos, void* dato, BTree* e);
  bool Intercambia(int32_t i, int32_t j, const BTree& ei, const BTree& ej);
  int OrdenaEnVista(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);
  int OrdenaEnFichero(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);
};
