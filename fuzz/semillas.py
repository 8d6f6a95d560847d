#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/."""
import io
import os
import struct
import zipfile

AQUI = os.path.dirname(os.path.abspath(__file__))


def escribe(target, nombre, datos):
    d = os.path.join(AQUI, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, nombre), "wb") as f:
        f.write(bytes(datos))


def fichero(tamano, registros, libres=0):
    """A sound record file: the live records in order, then free slots."""
    total = len(registros) + libres
    h = bytearray(245)
    h[0:13] = b"BDatos::KW::\0"
    h[13] = 0x1A
    h[14] = 1
    h[233:245] = struct.pack("<iii", len(registros), total, tamano)
    out = bytearray(h)
    for k in range(total):
        code = 0x20 if k < len(registros) else 0x2A
        out += bytes([code]) + struct.pack("<i", k)
        r = registros[k] if k < len(registros) else bytes(tamano)
        out += r[:tamano].ljust(tamano, b"\0")
    return out


# ---- fuzz_bdatos: mode byte (record size = mode % 3 of 38, 69, 1516; bit
# 4: built sound file; bit 8: no file; bit 16: the library's sizes shrunk),
# the file, then operations.


def modo(flags, i):
    """A mode byte with the flags and record size i."""
    b = flags
    while b % 3 != i:
        b += 32
    return b


OPS = [0x02, 0x05, 0x10,  # insert
       0x02, 0x04, 0x7E,
       0x00, 0x00,        # read
       0x01, 0x01, 0x33,  # rewrite
       0x03, 0x00,        # delete
       0x05,              # sort
       0x06, 0x00, 0x7D,  # sort a range
       0x04,              # compaction
       0x07,              # close and open
       0x08, 0x41,        # user data
       0x09]
for i, tam in enumerate((38, 69, 1516)):
    escribe("fuzz_bdatos", f"vacio_{tam}", [modo(8, i)] + OPS)
    escribe("fuzz_bdatos", f"construido_{tam}", [modo(4, i), 20, 3, 7, 0x30] + OPS)
    escribe("fuzz_bdatos", f"pequenas_{tam}", [modo(4 | 16, i), 20, 3, 7, 0x30] + OPS + OPS)
    regs = [bytes([0x40 + k]) * tam for k in range(3)]
    f = fichero(tam, regs, libres=1)
    escribe("fuzz_bdatos", f"crudo_{tam}", [modo(0, i), len(f) & 0xFF, len(f) >> 8] + list(f) + OPS)
    escribe("fuzz_bdatos", f"fallos_{tam}", [modo(4, i), 6, 2, 1, 0x10, 0x82, 3, 0x05, 0x83, 1, 0x01,
                                             0x84, 2, 0x07] + OPS)
bad = fichero(38, [b"A" * 38, b"B" * 38])
bad[245 + 1:245 + 5] = struct.pack("<i", 1)  # two entries name area 1
escribe("fuzz_bdatos", "indice_roto_38", [0, len(bad) & 0xFF, len(bad) >> 8] + list(bad) + OPS)

# ---- fuzz_diario: record size index, live records, free slots, mode (0 raw
# journal bytes; 1 the real journal of a change, bit 4: beside the book
# after it; 2 a journal put together), then what the mode reads.
for i in range(3):
    escribe("fuzz_diario", f"crudo_{i}", [i, 5, 1, 0] + list(b"BDatJrn1") + [0] * 56 + [1, 2, 3])
    for op in range(6):
        for despues in (0, 4):
            # the change, at position 2, then no damage, not sealed again
            escribe("fuzz_diario", f"cambio_{i}_{op}_{despues}", [i, 6, 1, 1 | despues, op, 2, 1, 0, 0])
    # a byte of the body changed, then sealed again; the header's length cut
    escribe("fuzz_diario", f"estropeado_{i}", [i, 6, 1, 1, 0, 2, 1, 2, 0, 0, 70, 0x10, 1, 0, 60, 1])
    escribe("fuzz_diario", f"sellado_{i}", [i, 6, 1, 5, 1, 3, 0, 1, 3, 0, 8, 0, 0, 0x40, 0, 1])
    # two regions: a run of entries from slot 0 and the header's counts;
    # then a run past the book's end
    escribe("fuzz_diario", f"compuesto_{i}", [i, 6, 1, 2, 64, 64, 2, 1, 0, 3, 0, 0, 233, 4, 0,
                                              1, 0, 0, 0, 0, 0, 0])
    escribe("fuzz_diario", f"fuera_{i}", [i, 6, 1, 2, 64 + 40, 64, 1, 1, 7, 5, 0, 0, 0, 0, 0, 0])

# ---- fuzz_teclas: mode byte (bit 7: the decoders alone, bit 6 on raw
# bytes; else ncurses with terminal % 5 of xterm-256color, xterm, screen,
# linux, vt100, bit 6 reading bytes as in the C locale), then bytes.
xterm = (b"\x1bOA\x1bOB\x1bOC\x1bOD\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1bOH\x1bOF\x1b[Z"
         b"\x1bOP\x1b[15~\x1b[24~\x1bm\x1bA\x1b1\x1b\x1b[1;3P\xc3\xb1\xc3\xa1abc\r\t\x7f\x08")
escribe("fuzz_teclas", "xterm256", b"\x00" + xterm)
escribe("fuzz_teclas", "xterm", b"\x01" + xterm)
escribe("fuzz_teclas", "screen", b"\x02" + xterm + b"\x1b[1~\x1b[4~")
escribe("fuzz_teclas", "linux", b"\x03\x1b[A\x1b[B\x1b[[A\x1b[[E\x1b[1~\x1b[4~\x1b[5~")
escribe("fuzz_teclas", "vt100", b"\x04\x1bOA\x1bOP\x1bOQ\x1b[1;5A\x1b")
escribe("fuzz_teclas", "xterm_bytes", b"\x41" + xterm + b"\xf1\xe9\xc3\xf0\x9f\x98")
escribe("fuzz_teclas", "bytes_solos",
        b"\xc0" + b"a\xc3\xb1\xf1\xff\xff\xe2\x82\xac\xe2\x82\xff\xff\x1bm\xf0\x9f\x98\x80")
escribe("fuzz_teclas", "decodificador",
        b"\x80" + b"\x1b" + b"m" + b"\x81\x03" + b"\xc0\x00\xf1" + b"\xe0" + b"\x1b[1;5A" +
        b"\x1bO" + b"\xe0" + b"\xf1\x09\x01\x00\x00" + b"\xf0\x41\x00\x00\x00")

# ---- fuzz_pantallas: book (% 3: members, price list, expenses; bit 2: no
# mouse), records (% 40), seed, then steps: 0x00-0x3F plain keys, 0x40-0x7F
# extended keys, 0x80-0x9F Alt with a letter, 0xA0-0xBF clicks, 0xC0-0xDF
# mouse presses, 0xE0-0xFF keys typed ahead.
TECLA = lambda i: i            # index into the plain keys
EXT = lambda i: 0x40 + i       # index into the scan codes
ALT = lambda letra: 0x80 + (ord(letra) - ord("A"))
CLIC = lambda i: 0xA0 + i
ENTER, ESC, TAB, BKSP = 18, 19, 17, 16
ARRIBA, ABAJO, IZQ, DER, REPAG, AVPAG, INICIO, FIN, INS, SUPR = range(10)
for libro, n in ((0, 15), (1, 25), (2, 30)):
    base = [libro, n, 7]
    escribe("fuzz_pantallas", f"mover_{libro}",
            base + [EXT(ABAJO)] * 5 + [EXT(AVPAG), EXT(FIN), EXT(REPAG), EXT(INICIO), EXT(DER),
                                        EXT(IZQ), TECLA(0), TECLA(1), ENTER, TAB, TECLA(5),
                                        BKSP, ESC])
    escribe("fuzz_pantallas", f"insertar_borrar_{libro}",
            base + [ALT("I"), ALT("I"), TECLA(6), TECLA(7), ENTER, ALT("E"), ALT("A"), ALT("B"),
                    ALT("A"), EXT(SUPR), EXT(INS)])
    escribe("fuzz_pantallas", f"ordenar_{libro}",
            base + [ALT("O"), TECLA(1), ALT("R"), TECLA(2), ALT("O"), ESC])
    escribe("fuzz_pantallas", f"raton_{libro}",
            [libro, n, 9] + [CLIC(i) for i in range(0, 25)] + [0xC1, 0xC0])
escribe("fuzz_pantallas", "socios_compras",
        [0, 6, 3, ALT("C"), ALT("I"), TECLA(2), ENTER, TECLA(3), ENTER, ALT("R"), TECLA(1),
         ALT("S"), ENTER, ALT("C"), ALT("B"), TECLA(1), ENTER, ALT("A"), EXT(SUPR), EXT(INS)])
escribe("fuzz_pantallas", "precios_buscar",
        [1, 20, 5, 0xE1, 6, 0x41, ALT("A"), 0xE0, 6, EXT(INS), EXT(SUPR)])
escribe("fuzz_pantallas", "gastos_rastreo", [2, 20, 5, ALT("G"), TECLA(1), ENTER, ESC, ALT("P")])
escribe("fuzz_pantallas", "sin_raton", [4, 5, 1, EXT(ABAJO), ALT("I"), ALT("E"), ALT("C"), ALT("M")])

# ---- fuzz_hoja: a workbook (.xlsx): the zip, its parts stored as they are
# so that the XML is mutated in place, or deflated.
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def libro(hoja, metodo):
    partes = {
        "_rels/.rels": f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
        f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook {NS} xmlns:r="{REL}"><workbookPr date1904="0"/><sheets>'
        '<sheet name="Uno" sheetId="1" r:id="rId1"/><sheet name="Dos" sheetId="2" r:id="rId1"/>'
        "</sheets></workbook>",
        "xl/_rels/workbook.xml.rels": f'<Relationships xmlns="{PKG}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{REL}/styles" Target="/xl/styles.xml"/></Relationships>',
        "xl/styles.xml": f'<styleSheet {NS}><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>'
        '</numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>'
        "</styleSheet>",
        "xl/sharedStrings.xml": f'<sst {NS}><si><t>0012</t></si><si><r><t>a</t></r><r><t>b</t></r>'
        "<rPh><t>c</t></rPh></si></sst>",
        "xl/worksheets/sheet1.xml": f"<worksheet {NS}><sheetData>{hoja}</sheetData></worksheet>",
    }
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", metodo) as z:
        for nombre, xml in partes.items():
            # A fixed time, so that the seeds are the same on every run.
            info = zipfile.ZipInfo(nombre, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = metodo
            z.writestr(info, '<?xml version="1.0" encoding="UTF-8"?>' + xml)
    return b.getvalue()


FILAS = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
         '<c r="C1" t="inlineStr"><is><t>x</t></is></c><c r="D1" s="1"><v>46086</v></c></row>'
         '<row r="3"><c r="A3"><v>-1234</v></c><c r="B3" s="2"><v>46086</v></c>'
         '<c r="C3"><f>A3*2</f><v>-2468</v></c><c r="D3"><f>B9</f></c>'
         '<c r="E3" t="e"><v>#N/A</v></c><c r="F3" t="b"><v>1</v></c>'
         '<c r="G3" t="d"><v>2026-03-05</v></c><c r="H3" t="str"><v>s</v></c></row>')
escribe("fuzz_hoja", "guardado", libro(FILAS, zipfile.ZIP_STORED))
escribe("fuzz_hoja", "comprimido", libro(FILAS, zipfile.ZIP_DEFLATED))
escribe("fuzz_hoja", "sin_referencias",
        libro("<row><c><v>1</v></c><c t=\"s\"><v>0</v></c></row><row><c/></row>",
              zipfile.ZIP_STORED))

# ---- fuzz_csv: the separator (% 4: comma, semicolon, tab, the header's),
# then the file.
escribe("fuzz_csv", "export", b"\x00Articulo,Precio,Ubicacion,PrecioArt\r\n"
        b"\"Aceite \"\"virgen\"\", 1 l\",1200,Almac\xc3\xa9n,1000\r\nPan,-5,,0\r\n")
escribe("fuzz_csv", "espanol", b"\x03sep=;\r\nFecha;Art\xedculo;N\xba Pdor;Precio;Und;Total\r\n"
        b"05/03/2026;Harina;4;1.250;3;3.750 \x80\r\n;;;;;\r\n5/3/26;Sal;1;1.234,00;1;\x80 1\r\n")
escribe("fuzz_csv", "tabuladores", b"\x02NSocio\tFecha\tCantidad\n12\t05-03\t1 500\n12\t\t0\n")
escribe("fuzz_csv", "comillas", b"\x01a;\"b\nc\";\"d\"\"e\"\r\n\"sin cerrar;x\r\n")
