"""bdatos export read back with Python's csv module: a price list typed into
the real program in tmux and sorted there, and a members register written
here byte by byte, are compared field by field with what went in."""

import csv
import io
import os
import subprocess
import tempfile

import libro
import tmuxharness as h
from libro import points


def bdatos_binary(torvenia):
    """The bdatos built beside the program: build/tools/bdatos."""
    return os.environ.get("BDATOS_BIN") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(torvenia))), "tools", "bdatos")


def bdatos(torvenia, *args, cwd=None):
    """Runs the built bdatos; its result, with text output."""
    return subprocess.run([bdatos_binary(torvenia), *args], capture_output=True, text=True,
                          timeout=h.DEADLINE, cwd=cwd)  # fmt: skip


def export(torvenia, path, *options):
    r = subprocess.run([bdatos_binary(torvenia), "export", *options, path],
                       capture_output=True, timeout=h.DEADLINE)  # fmt: skip
    assert r.returncode == 0, r
    assert r.stderr == b"", r.stderr
    text = r.stdout.decode("utf-8")  # strict: the output must be UTF-8
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    assert text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""), repr(text[-40:])
    return rows


def cursor_on(s, col, row):
    c = s.cell(col, row)
    return h.pc_color(c.fg) == 0 and h.pc_color(c.bg) == 4


def step(s, keys, expect, what, text=None):
    """Types text (if any) and sends the keys, then waits for expect(s)."""
    if text:
        s.send_text(text)
    s.send_keys(*keys)
    h.wait_until(lambda: expect(s), what, describe=s.describe)


def cell(s, row, col, width):
    return s.screen()[row - 1][col - 1 : col - 1 + width]


# Name, price for non-members, price for members, place, as typed; the first
# letter of a text comes out in upper case, as the screen makes it.
ARTICLES = [
    ("piñones 200 g", 1250, 1100, "almacén"),
    ('vino "Rioja", 75 cl', 900, 800, "bodega 2"),
    ("café molido", 600, 550, "e-3"),
]


def typed(name):
    return name[0].upper() + name[1:]


def price_list_typed_in_exports_in_its_sorted_order(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("l")
        s.wait_for("P no Soc")
        for i, (name, price, member, place) in enumerate(ARTICLES):
            row = 6 + i
            if i > 0:
                step(s, ["M-i"], lambda s: cell(s, row, 45, 11) == "0".rjust(11),
                     f"a blank article on row {row}")  # fmt: skip
            h.wait_until(lambda: cursor_on(s, 2, row), "the cursor on the name", describe=s.describe)
            step(s, ["Enter"], lambda s: cell(s, row, 2, 42) == typed(name).rjust(42),
                 f"{name!r} on row {row}", text=name)  # fmt: skip
            step(s, ["Tab"], lambda s: cursor_on(s, 45, row), "the cursor on the price")
            step(s, ["Enter"], lambda s: cell(s, row, 45, 11) == points(price).rjust(11),
                 "the price", text=str(price))  # fmt: skip
            step(s, ["Tab"], lambda s: cursor_on(s, 57, row), "the cursor on the members' price")
            step(s, ["Enter"], lambda s: cell(s, row, 57, 11) == points(member).rjust(11),
                 "the members' price", text=str(member))  # fmt: skip
            step(s, ["Tab"], lambda s: cursor_on(s, 69, row), "the cursor on the place")
            step(s, ["Enter"], lambda s: cell(s, row, 69, 11) == typed(place).rjust(11),
                 "the place", text=place)  # fmt: skip
            step(s, ["Tab"], lambda s: cursor_on(s, 2, row), "the cursor back on the name")

        # Sorted by name: the logical order is no longer the order typed.
        s.send_keys("M-o")
        s.wait_for("Elija orden")
        step(s, ["2"], lambda s: cell(s, 6, 2, 42) == typed(ARTICLES[2][0]).rjust(42),
             "the list sorted by name")  # fmt: skip
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()

        path = os.path.join(s.workdir, "Articulo.dbf")
        rows = export(binary, path)

    want = sorted(ARTICLES, key=lambda a: a[0].upper())
    assert rows[0] == ["Articulo", "Precio", "Ubicacion", "PrecioArt"], rows[0]
    assert len(rows) == 1 + len(want), rows
    for got, (name, price, member, place) in zip(rows[1:], want):
        assert got == [typed(name), str(price), typed(place), str(member)], (got, name)


# ------------------------------------------------------------ members

MEMBERS = [
    # number, name, surname, street, num, floor, NCompras, purchases; the
    # first street fills its 26 bytes, with no NUL
    (25, "Begoña", "Núñez Peña", "Avenida de la Constitución", 12, "3ºB", 3,
     [(5, 3, 1500), (28, 2, -250), (31, 12, 75)]),
    (7, "José María", "Ibáñez", 'Calle "Mayor", 5', 5, "Bajo", 1, [(0, 0, 0)]),
    (1, "Maximiliano Gil", "Fernández-Cañizares", "Plaza de España", 99, "1ºA", 2,
     [(1, 1, 2000000000), (15, 8, 1)]),
]  # fmt: skip


def members_file(path):
    """A members register whose index does not follow its record areas:
    logical order MEMBERS[0], [1], [2] in areas 2, 0, 3; area 1 is free."""
    recs = [libro.pack_member(*m) for m in MEMBERS]
    deleted = libro.pack_member(99, "Borrado", "", "", 0, "", 1, [])
    with open(path, "wb") as f:
        f.write(libro.book(libro.MEMBER, recs, order=[2, 0, 3, 1], free=[deleted]))


def members_export_field_by_field(binary):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "Socios.095")
        members_file(path)
        rows = export(binary, path)
        purchases = export(binary, path, "--compras")

    assert rows[0] == ["NSocio", "Nombre", "Apellido", "Direccion", "Num", "Piso", "NCompras",
                       "Total"], rows[0]  # fmt: skip
    assert len(rows) == 1 + len(MEMBERS), rows
    for got, (number, name, surname, street, num, floor, n, bought) in zip(rows[1:], MEMBERS):
        total = sum(q for _, _, q in bought[:n])
        assert got == [str(number), name, surname, street, str(num), floor, str(n), str(total)], got

    assert purchases[0] == ["NSocio", "Fecha", "Cantidad"], purchases[0]
    want = []
    for number, *_, n, bought in MEMBERS:
        for day, month, amount in bought[:n]:
            date = f"{day:02d}-{month:02d}" if day and month else ""
            want.append([str(number), date, str(amount)])
    assert purchases[1:] == want, (purchases[1:], want)


if __name__ == "__main__":
    h.main([price_list_typed_in_exports_in_its_sorted_order, members_export_field_by_field])
