// BDatos: a file of fixed-size records behind a 245-byte header and a
// 5-byte index entry per slot. Inserting, deleting and sorting move index
// entries only; record bytes stay in their record area until compaction.
//
// Positions are logical: record p is the one the p-th index entry names,
// 0 <= p < Registros(). Every operation that changes the file is one change
// under the book's journal ("<book>.jrn"): it is on the file whole, or, after
// a failure, a kill or a power cut, not at all; the next AbrirReg finishes or
// undoes a change cut short. A BDatos is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dos/propios.h"
#include "libros/formato_fichero.h"

namespace diario {
struct Change;
}

// The header, the using program's part of it and an index entry, as the
// format lays them out.
using Header = libro::Header;
using YourHeader = libro::YourHeader;
using BTree = libro::BTree;

// How an open book is worked on. AbrirReg takes a copy, which holds until the
// book is closed. None of these changes a byte of the file.
struct BDatosOpciones {
  // Every change is made durable before it returns: its journal and then the
  // book are synced (and the folder, when the journal or the book is
  // created). Without it a change still survives the program being killed,
  // but not the machine stopping; CerrarReg syncs the book all the same.
  bool sync_changes = true;
  // Whether changes are journaled at all. Only for measuring what the journal
  // costs: without it a change cut short by a kill may leave the book torn.
  bool journal_changes = true;
  // The largest book a sort reads through a mapping of the file; a larger
  // one, or one that cannot be mapped, is sorted on the file itself.
  size_t sort_copy_limit = size_t{1} << 31;
  // Bytes per transfer when a run of slots is read or rewritten whole.
  size_t chunk_bytes = size_t{1} << 20;
  // Bytes of slots read at once when LeeReg goes through the records in order.
  size_t read_ahead = size_t{256} << 10;
  // The most memory an insertion or deletion keeps between its reading of
  // the slots whose entries it moves and its writing of them; beyond it the
  // slots are read a second time. No working buffer larger than this is kept
  // from one operation to the next.
  size_t keep_limit = size_t{16} << 20;
};

class BDatos {
 public:
  // The last error: its code in lError, its text in cError (code page 437).
  // Operations set them when they fail; success leaves them as they were, so
  // a caller that looks at lError after a void operation clears it first.
  char lError;
  char cError[80];
  // Copied into the header of every file created, and into the header image
  // at the start of every AbrirReg.
  YourHeader MyHeader;

  BDatos();
  ~BDatos();  // CerrarReg()
  BDatos(const BDatos&) = delete;
  BDatos& operator=(const BDatos&) = delete;

  // Copies the text of error `code` into cError, lError left alone; a code
  // outside 0 .. 8 leaves cError as it is. The codes, their texts (in code
  // page 437: "ó" is 0xA2, "ñ" 0xA4) and what sets them:
  //   0 "No hay errores"                             never set
  //   1 "Imposible inicializar base de datos"        AbrirReg: a file that
  //       cannot be opened, created, locked, read or recovered
  //   2 "No se puede abrir el fichero"               never set
  //   3 "Version de fich. incompatible"              AbrirReg: a file shorter
  //       than a header, or of another version or record size
  //   4 "No se pudo acceder a esa posición."         a position out of range,
  //       counts or entries the file does not hold, a failed read, write or
  //       sync
  //   5 "No hay base de datos en uso..."             no file is open
  //   6 "Tamaños de estructuras no coinciden"        never set
  //   7 "Memoria insuficiente. Operación cancelada"  ShortReg, SortReg and
  //       SortRegi: no memory
  //   8 "Acceso de operacion no permitida."          ShortReg: the file could
  //       not be cut (the compaction is done)
  void ObtenError(int code);

  // Live records, and slots (live and free), as the header counts them. They
  // keep their values once the file is closed; after a failed AbrirReg they
  // tell nothing.
  int32_t Registros() const;
  int32_t NRegTotal() const;
  // The position NRegActual that the last operation left, as each operation
  // below tells; 0 in a new object, kept across CerrarReg and AbrirReg.
  int32_t RegActual() const;

  // Opens `file`, found in its folder whatever the letter case of its name,
  // and takes its exclusive lock: no other object or process can open it
  // until CerrarReg. A file already open in this object is closed first.
  // When no file has that name one is created holding only the header, with
  // MyHeader, no records and `sizereg` bytes per record (0 .. 65535); its
  // name appears only once the header is whole. A journal left beside an
  // existing file is replayed first: the file then holds the change it
  // names whole or not at all. `opciones` hold until the file is closed.
  // Returns 0, or 1 with error 1 (no name, a size outside 0 .. 65535, a
  // file that cannot be opened, created, locked, read or recovered) or
  // error 3 (a file shorter than a header, of a version other than 1, or
  // of another record size). A refused file is left as it was, but for the
  // replay of a journal beside it.
  [[nodiscard]] int AbrirReg(const char* file, int32_t sizereg,
                             const BDatosOpciones& opciones = BDatosOpciones{});

  // Whether the last AbrirReg was refused only because the file is in use:
  // another object or process holds its lock (has it open, or is creating
  // it). Its result and error are those of any file that cannot be locked
  // (1, error 1); this tells a user to wait from a fault. False after a
  // successful AbrirReg, after every other refusal, and in a new object.
  [[nodiscard]] bool AbiertoEnOtro() const;

  // Syncs the file, removes the journal and releases the file, its lock
  // and every buffer. A change that failed and could not be undone is
  // undone from the journal first; when even that fails, or the sync does,
  // it sets error 4 and the journal stays for the next AbrirReg. The file is
  // closed all the same. Nothing when no file is open.
  void CerrarReg();

  // Writes the 200 bytes at `datos` into the header's MyHeader.Other, as one
  // change (the object's MyHeader is not touched). Sets error 5 when no file
  // is open and error 4 when the change fails, the header then unchanged.
  void SalvaDatosUsuario(const void* datos);

  // Copies the record at `pos` (SizeReg bytes) into `dato`. Reading the
  // records in order is served from slots read ahead. Returns 0, or 1 with
  // error 5 (no file open) or error 4 (pos outside 0 .. Registros() - 1, an
  // entry or record the file does not hold, a failed read); the bytes at
  // `dato` are then undefined. Unless no file is open, pos is out of range or a failed
  // change cannot be undone, NRegActual becomes pos, even when the read then
  // fails.
  [[nodiscard]] int LeeReg(void* dato, int32_t pos);

  // Overwrites the record at `pos` with the SizeReg bytes at `dato`, as one
  // change. Results, errors and NRegActual as for LeeReg; a failed change
  // (error 4) leaves the record as it was.
  [[nodiscard]] int EscribeReg(const void* dato, int32_t pos);

  // Inserts a record holding the SizeReg bytes at `dato`. With `ab` zero it
  // goes before `pos` (0 <= pos <= Registros(); Registros() appends); with
  // `ab` nonzero after it (0 <= pos < Registros(); pos Registros() also
  // appends, and so does pos -1 in an empty book). It takes the record area
  // freed last, or a new slot at the end of the file. Returns 0 with
  // NRegActual at the new record's position, or 1 with error 5 (no file
  // open) or error 4 (pos out of range, counts or a free entry the file does
  // not hold, a file that would pass 2^31 - 1 bytes, no memory for its
  // buffers, a failed read or change), the file and NRegActual unchanged.
  [[nodiscard]] int InsReg(const void* dato, int32_t pos, char ab);

  // Deletes the record at `pos` (0 <= pos < Registros()): the entries after
  // it move up one, and its entry, marked free, goes to the first slot past
  // the live ones; its bytes stay until compaction or reuse. Returns 0 with
  // NRegActual at Registros() - 1 (the last record after the deletion, -1
  // when none is left), or 1 with error 5 or error 4 (as InsReg), the file
  // and NRegActual unchanged.
  [[nodiscard]] int DelReg(int32_t pos);

  // Drops the free slots: the records held in areas past the first
  // Registros() slots move into the areas there that hold no live record,
  // the order of the records unchanged, and the file is cut after the last
  // live slot. Returns 0 with nothing done and NRegActual unchanged when
  // there is no free slot; 0 with NRegActual at Registros() - 1 once the
  // free slots are dropped, with error 8 set when the file could not be cut
  // (it is sound, only longer than needed; NRegTotal() is Registros()); or
  // 1 with error 5, error 7 or error 4 (counts or an index the file does
  // not hold, a failed read or change), the file and NRegActual unchanged.
  [[nodiscard]] int ShortReg();

  // Sorts the records by `fcmp`: SortRegi(fcmp, 0, Registros() - 1). Returns
  // 1 with error 5 when no file is open, and with error 7 when the buffers
  // cannot be had. On fewer than two records
  // it returns 1 with error 4 ("No se pudo acceder a esa posición."), the
  // file and NRegActual unchanged: the pivot lies past the last record.
  //
  // The comparison receives two records of SizeReg bytes (the range's pivot
  // and another), read-only and without alignment: in the file's mapping or
  // in the object's buffers, valid during the call only. It returns < 0 when
  // the first sorts before the second; only "< 0" is looked at. It should be
  // a strict weak order; with any other the sort still ends and leaves the
  // same records in some order. It must not call this object (its position,
  // buffers and journal are the sort's), nor sort another one (the SIGBUS
  // escape of a sort is process-wide), nor throw.
  [[nodiscard]] int SortReg(int (*fcmp)(const void*, const void*));

  // Sorts the records at positions izquierda .. derecha by `fcmp` (see
  // SortReg) with Hoare's partition around the record one place after the
  // middle, (izquierda + derecha) / 2 + 1, and writes the entries it
  // exchanged as one change. Every position it reads must be a record: a
  // range reaching outside 0 .. Registros() - 1 fails at that read (error 4)
  // before any exchange, and so does a one-record range at the last
  // position. A range that ends before it starts exchanges nothing. Returns
  // 0, or 1 with error 7 (no buffers) or error 4 (also when no file is open;
  // a failed change, a file cut short under its mapping). A record the sort
  // cannot read stops its part of the range, the other parts carry on, and
  // the result is 1 with error 4: the file then holds the same records, some
  // exchanged; a failed write or sync undoes the whole sort. Afterwards,
  // but for error 7, NRegActual is the position a recursive sort (the left
  // part, then the right) would read last.
  [[nodiscard]] int SortRegi(int (*fcmp)(const void*, const void*), int32_t izquierda,
                             int32_t derecha);

 private:
  struct Compactacion;  // ShortReg's working state

  dos::File handle_BDatos;  // unbuffered; all transfers go through the file layer
  Header BDatosHeader;
  int32_t NRegActual;
  char filename[80];
  char rError;              // 1 while no file is open
  bool EnOtro;              // the last AbrirReg found the file held (AbiertoEnOtro)
  BDatosOpciones Opciones;  // those of the open file

  int32_t SlotsFichero;    // whole slots the open file holds
  int64_t LongFichero;     // its length in bytes
  std::string RutaDiario;  // "<book>.jrn"
  dos::Descriptor Diario;  // the journal, open from the first change
  bool Pendiente;          // a change failed half-way: the journal must be replayed
  bool FalloEscritura;     // a sort on the file failed to write an exchange
  // During a sort: the pivot and the record compared with it, and, on the
  // mapped book, the mapping and the live entries it sorts. Their owners are
  // the sort's.
  void* A;
  void* B;
  const uint8_t* Vista;
  int32_t SlotsVista;
  BTree* Indice;
  int32_t IndiceN;
  // Slots read ahead for LeeReg in sequence; dropped by any change.
  dos::Buffer Lectura;
  int32_t LecturaDesde, LecturaSlots;
  uint64_t LecturaVivas, LecturaAreas;  // positions and areas LeeReg takes from it
  int32_t UltimaLeida;
  dos::Buffer Trozo, Cuerpo, Tramo, Antes, Despues;

  // bdatos.cpp: errors, slots and entries.
  int Falla(int code);  // sets error `code`; returns 1
  int64_t Slot(int32_t k) const;
  int64_t Area(int32_t a) const;
  int64_t Hueco() const;  // bytes per slot
  int32_t Limite() const;
  bool CuentasSanas() const;
  bool LeeEntrada(int32_t k, BTree* e);
  bool EscribeEntrada(int32_t k, const BTree& e);
  void Recorta();
  // Recorta() when it goes: at every way out of an operation.
  struct AlAcabarRecorta {
    BDatos& b;
    ~AlAcabarRecorta() { b.Recorta(); }
  };
  // bdatos_abrir.cpp
  bool RecuperaAlAbrir(FILE* f, const std::string& ruta);
  bool LeeCabecera();
  // bdatos_cambio.cpp
  bool AbreDiario();
  bool Recupera();
  int Cambia(diario::Change& c);
  void Deshace(const diario::Change& c);
  // bdatos_acceso.cpp
  int Accede(int32_t pos, BTree* e);
  bool EnLectura(int32_t k) const;
  void SueltaLectura();
  bool LlenaLectura(int32_t k);
  int LeeRegDirecto(void* dato, int32_t pos);
  // bdatos_compactar.cpp
  int Compacta();
  bool LeeIndiceBajando(Compactacion& k);
  bool PlaneaMovimientos(Compactacion& k);
  int LeeAreasEscritas(Compactacion& k);
  bool ReuneMovidos(Compactacion& k);
  int CambiaCompactando(Compactacion& k);
  void CortaFichero();
  // bdatos_ordenar.cpp
  int Ordena(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha, void* a,
             void* b);
  int OrdenaTramo(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);
  int LeeOrden(void* dato, int32_t pos, BTree* e);
  const void* RegistroOrden(int32_t pos, void* dato, BTree* e);
  bool Intercambia(int32_t i, int32_t j, const BTree& ei, const BTree& ej);
  int OrdenaEnVista(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);
  int OrdenaMapeado(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha,
                    int* resultado);
  int EscribeOrdenMapeado();
  int OrdenaEnFichero(int (*fcmp)(const void*, const void*), int32_t izquierda, int32_t derecha);
};
