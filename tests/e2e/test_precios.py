"""The price list in a real terminal: articles typed in, then one found by
name through Ctrl-F, the search form and Alt-A."""

import libro
import tmuxharness as h

EMPTY_ROW = "│" + " " * 42 + "│" + " " * 11 + "│" + " " * 11 + "│" + " " * 11 + "│"


def name_cell(s, row):
    """The text of the name cell on a screen row (from 1)."""
    return s.screen()[row - 1][1:43]


def wait_name(s, row, name):
    h.wait_until(lambda: name_cell(s, row) == name.rjust(42), f"{name!r} on row {row}",
                 describe=s.describe)  # fmt: skip


def search_by_name_with_ctrl_f(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("l")
        s.wait_for("P no Soc")
        s.wait_for("Ctrl-F buscar")
        assert s.row_of("Ctrl-F buscar") == 25, s.describe()

        # Three articles, typed into the name cells: the first on the blank
        # article of the new file, the others on blank ones inserted with Alt-I.
        for row, name in ((6, "Arroz"), (7, "Leche"), (8, "Pan")):
            if row > 6:
                s.send_keys("M-i")
                h.wait_until(lambda: s.screen()[row - 1][44:55] == "0".rjust(11),
                             f"a blank article on row {row}", describe=s.describe)  # fmt: skip
            s.send_text(name)
            s.send_keys("Enter")
            wait_name(s, row, name)

        s.send_keys("C-f")
        s.wait_for("Comando: Buscar")
        assert "Ubicación:" in s.text(), s.describe()
        s.send_text("le")
        s.send_keys("Enter")
        # The accepted field is drawn again, right-aligned in 15 cells.
        h.wait_until(lambda: s.screen()[8][34:49] == "Le".rjust(15), "the name in the form",
                     describe=s.describe)  # fmt: skip
        s.send_keys("M-a")
        s.wait_gone("Comando: Buscar")

        # The hit is the first row and carries the cursor: black on red.
        wait_name(s, 6, "Leche")
        wait_name(s, 7, "Pan")
        rows = s.screen()
        assert all(rows[y] == EMPTY_ROW for y in range(7, 23)), s.describe()
        cursor = s.cell(40, 6)
        assert cursor.ch == "e" and h.pc_color(cursor.bg) == 4, cursor
        assert h.pc_color(cursor.fg) == 0, cursor
        below = s.cell(40, 7)
        assert h.pc_color(below.bg) == 0 and h.pc_color(below.fg) == 15, below

        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()

        # The file: three live 69-byte records, in the order typed.
        data = s.read_file("Articulo.dbf")
        counts = libro.counts(data)
        assert counts == (3, 3, libro.ARTICLE), counts
        records = libro.records(data, libro.ARTICLE)
        names = [rec[:46].split(b"\0")[0].decode("ascii") for rec in records]  # Articulo[46]
        assert names == ["Arroz", "Leche", "Pan"], names


if __name__ == "__main__":
    h.main([search_by_name_with_ctrl_f])
