"""The record file format as bytes, for the e2e tests: the constants of
libs/libros/formato_fichero.h, sound books built byte by byte, books read
back and checked, and the three books' records packed, and unpacked where read.

A book is a 245-byte header, then one slot per record: a 5-byte index
entry (a code and the number of the record area it names) followed by the
record area. Numbers are little-endian."""

import collections
import struct

# The header.
HEADER = 245
SIGNATURE = b"BDatos::KW::\0"  # bytes 0-12
POS_END = 13  # the end-of-file byte
END = 0x1A
POS_VERSION = 14  # the format's version: 1,
POS_REVISION = 15  # and 0
POS_RECORDS = 233  # NRegistros: the live records
POS_TOTAL = 237  # NRegTotal: the slots, live and free
POS_SIZE = 241  # SizeReg: the bytes of a record

# An index entry: its code, then the number of the area it names.
ENTRY = 5
LIVE, FREE = 0x20, 0x2A

# SizeReg of the three books: INFO_SOCIOS, INFO_ARTICULOS, INFO_PRECIOS.
MEMBER, ARTICLE, EXPENSE = 1516, 69, 38
PURCHASES = 240  # ComprasSocios entries in a member record


def slot_pos(size, k):
    """Where slot k (its index entry) starts, for records of size bytes."""
    return HEADER + k * (size + ENTRY)


def area_pos(size, a):
    """Where record area a starts, for records of size bytes."""
    return slot_pos(size, a) + ENTRY


def length(size, total):
    """The bytes of a book of total slots of records of size bytes."""
    return slot_pos(size, total)


# ---- building
def book(size, records, order=None, free=()):
    """A sound book: records live, then free slots holding free; slot k names area order[k]."""
    slots = list(records) + list(free)
    order = list(range(len(slots))) if order is None else list(order)
    if sorted(order) != list(range(len(slots))):
        raise ValueError(f"order {order} is not a permutation of the {len(slots)} areas")
    for rec in slots:
        if len(rec) != size:
            raise ValueError(f"a record of {len(rec)} bytes in a book of {size}-byte records")
    data = bytearray(length(size, len(slots)))
    data[0 : len(SIGNATURE)] = SIGNATURE
    data[POS_END] = END
    data[POS_VERSION] = 1
    data[POS_REVISION] = 0
    struct.pack_into("<iii", data, POS_RECORDS, len(records), len(slots), size)
    for k, (a, rec) in enumerate(zip(order, slots)):
        struct.pack_into("<Bi", data, slot_pos(size, k), LIVE if k < len(records) else FREE, a)
        data[area_pos(size, a) : area_pos(size, a) + size] = rec
    return bytes(data)


# ---- reading
def counts(data):
    """The header's NRegistros, NRegTotal and SizeReg."""
    return struct.unpack_from("<iii", data, POS_RECORDS)


def entry(data, size, k):
    """Slot k's index entry: its code and the area it names."""
    return struct.unpack_from("<Bi", data, slot_pos(size, k))


def area(data, size, a):
    """The bytes of record area a."""
    return data[area_pos(size, a) : area_pos(size, a) + size]


def check(data, size):
    """Fails unless the book is sound for size (its signature, byte 13 and revision unread)."""
    assert len(data) >= HEADER, len(data)
    nreg, total, sizereg = counts(data)
    assert data[POS_VERSION] == 1 and sizereg == size, (data[POS_VERSION], sizereg)
    assert 0 <= nreg <= total, (nreg, total)
    assert len(data) == length(size, total), (len(data), total)
    seen = set()
    for k in range(total):
        code, a = entry(data, size, k)
        assert code == (LIVE if k < nreg else FREE), (k, code)
        assert 0 <= a < total and a not in seen, (k, a)
        seen.add(a)


def records(data, size):
    """The live records in logical order; fails on SizeReg or a live code, checks nothing more."""
    nreg, _, sizereg = counts(data)
    assert sizereg == size, (sizereg, size)
    out = []
    for k in range(nreg):
        code, a = entry(data, size, k)
        assert code == LIVE, (k, code)
        out.append(area(data, size, a))
    return out


def sound_records(data, size):
    """The live records of a sound book in logical order; fails when it is not sound."""
    check(data, size)
    return records(data, size)


# ---- records
def text(value, width):
    """A str (in code page 437) or bytes NUL-padded to width; one of width bytes has no NUL."""
    b = value.encode("cp437") if isinstance(value, str) else bytes(value)
    if len(b) > width:
        raise ValueError(f"{value!r} is longer than its {width} bytes")
    return b.ljust(width, b"\0")


MEMBER_HEAD = struct.Struct("<i16s21s26sh5sh")
PURCHASE = struct.Struct("<BBi")
ARTICLE_REC = struct.Struct("<46si15si")
EXPENSE_REC = struct.Struct("<hbb26shih")
assert MEMBER_HEAD.size + PURCHASES * PURCHASE.size == MEMBER
assert ARTICLE_REC.size == ARTICLE and EXPENSE_REC.size == EXPENSE

Member = collections.namedtuple("Member", "number name surname street num floor ncompras purchases")
Expense = collections.namedtuple("Expense", "year day month article supplier price quantity")


def pack_member(number, name=b"", surname=b"", street=b"", num=0, floor=b"", ncompras=None,
                purchases=()):  # fmt: skip
    """An INFO_SOCIOS record, zero but for the fields given; NCompras defaults to len(purchases)."""
    purchases = list(purchases)
    if len(purchases) > PURCHASES:
        raise ValueError(f"{len(purchases)} purchases, at most {PURCHASES}")
    if ncompras is None:
        ncompras = len(purchases)
    rec = MEMBER_HEAD.pack(number, text(name, 16), text(surname, 21), text(street, 26), num,
                           text(floor, 5), ncompras)  # fmt: skip
    rec += b"".join(PURCHASE.pack(*p) for p in purchases)
    return rec.ljust(MEMBER, b"\0")


def unpack_member(rec):
    """An INFO_SOCIOS record's fields: raw bytes for texts, the 240 purchases as tuples."""
    if len(rec) != MEMBER:
        raise ValueError(f"a member record of {len(rec)} bytes")
    head = MEMBER_HEAD.unpack_from(rec, 0)
    purchases = [PURCHASE.unpack_from(rec, MEMBER_HEAD.size + i * PURCHASE.size)
                 for i in range(PURCHASES)]  # fmt: skip
    return Member(*head, purchases)


def pack_article(name=b"", price=0, place=b"", member_price=0):
    """An INFO_ARTICULOS record."""
    return ARTICLE_REC.pack(text(name, 46), price, text(place, 15), member_price)


def pack_expense(year, day, month, article=b"", supplier=0, price=0, quantity=0):
    """An INFO_PRECIOS record (a line of the expenses book)."""
    return EXPENSE_REC.pack(year, day, month, text(article, 26), supplier, price, quantity)


def unpack_expense(rec):
    """An INFO_PRECIOS record's fields, the article as its raw bytes."""
    return Expense(*EXPENSE_REC.unpack(rec))


def points(n):
    """An amount as the screens, the listings and the report show it: a sign,
    then groups of three digits between points."""
    s = f"{abs(n):,}".replace(",", ".")
    return "-" + s if n < 0 else s
