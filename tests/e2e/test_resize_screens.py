"""A terminal shrunk to 40 x 10 and grown back in the middle of each book's
screen and of each dialog: the notice shows while it is small, and then the
screen comes back whole, cell for cell and colour for colour, and goes on
answering."""

import libro
import tmuxharness as h
import test_faults as f

NOTICE = "demasiado pequeña"


def snapshot(s):
    return [[(c.ch, c.fg, c.bg, c.bold, c.reverse) for c in row] for row in s.cells()]


def settled(s, where):
    """The screen once two captures in a row agree: a redraw is not caught
    half way."""
    last = [None]

    def same():
        now = snapshot(s)
        ok = now == last[0]
        last[0] = now
        return now if ok else None

    return h.wait_until(same, f"{where} to settle", describe=s.describe)


def shrink_and_grow(s, where):
    """The screen as it stands, then 40 x 10 and back: the same screen."""
    before = settled(s, where)
    s.resize(40, 10)
    s.wait_for(NOTICE)
    s.resize(80, 25)
    h.wait_until(lambda: snapshot(s) == before, f"{where} to come back whole",
                 describe=s.describe)  # fmt: skip


# Each case: the book, the keys that open the state and the text that shows
# it is open, the keys that close it and the text then back.
CASES = [
    ("members", [], "Reordenar", [], None),
    ("members", ["M-b"], "Comando: Buscar", ["M-c"], "Reordenar"),
    ("members", ["M-r"], "Elija orden", ["4"], "Reordenar"),
    ("members", ["M-e"], "confirme eliminacion", ["M-c"], "Reordenar"),
    ("members", ["M-s"], "Ratreo concluido", ["F1"], "Reordenar"),
    ("prices", [], "Ordenar", [], None),
    ("prices", ["C-f"], "Comando: Buscar", ["M-c"], "Ordenar"),
    ("prices", ["M-o"], "Elija orden", ["4"], "Ordenar"),
    ("prices", ["M-b"], "confirme eliminacion", ["M-c"], "Ordenar"),
    ("expenses", [], "Gast.Prov.", [], None),
    ("expenses", ["M-g"], "Rastreo de gastos", ["Escape"], "Gast.Prov."),
    ("expenses", ["M-o"], "Elija orden", ["4"], "Gast.Prov."),
    ("expenses", ["M-b"], "confirme eliminacion", ["M-c"], "Gast.Prov."),
]

MAKERS = {
    "members": lambda: [f.member(k, "Ana%d" % k) for k in range(1, 8)],
    "prices": lambda: [f.article(k) for k in range(1, 8)],
    "expenses": lambda: [f.expense(k) for k in range(1, 8)],
}


def each_screen_and_dialog_comes_back_whole(binary):
    for which in ("members", "prices", "expenses"):
        with h.Session(binary) as s:
            f.write_book(s, which, MAKERS[which]())
            f.enter_book(s, which)
            for book, keys, shown, close, back in CASES:
                if book != which:
                    continue
                where = f"{which} {keys or 'screen'}"
                if keys:
                    s.send_keys(*keys)
                    s.wait_for(shown)
                    # The dialog waits once its buttons stand drawn.
                    h.wait_until(lambda: "Aceptar" in s.text() or "Cancelar" in s.text()
                                 or "concluido" in s.text() or "Proveedor" in s.text(),
                                 f"{where} ready", describe=s.describe)  # fmt: skip
                shrink_and_grow(s, where)
                if close:
                    s.send_keys(*close)
                    s.wait_gone(shown)
                    s.wait_for(back)
                    f.wait_cell(s, *f.FIRST_CELL[which])
            # An input field open on the first cell.
            s.send_keys("Enter")  # the field takes the cell's place, in its own colours
            h.wait_until(lambda: not f.highlighted(s, *f.FIRST_CELL[which]), "the field open",
                         describe=s.describe)  # fmt: skip
            shrink_and_grow(s, f"{which} field")
            s.send_keys("Escape")
            f.wait_cell(s, *f.FIRST_CELL[which])
            s.send_keys("M-m")
            s.wait_for("SALIR al DOS")
            s.send_keys("a")
            assert s.exit_status() == 0, s.describe()


def the_year_dialog_comes_back_whole(binary):
    with h.Session(binary) as s:
        s.wait_for("Transacci")
        h.wait_until(lambda: s.screen()[9][39:41].strip() == str(f.YEAR), "the year field",
                     describe=s.describe)  # fmt: skip
        shrink_and_grow(s, "the year dialog")
        h.to_menu(s)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def the_roll_over_question_comes_back_whole(binary):
    with h.Session(binary) as s:
        # Last year's register and none for this year: the start-up asks.
        last = "Socios.%03d" % ((f.YEAR - 1) % 100)
        with open(f"{s.workdir}/{last}", "wb") as out:
            out.write(libro.book(libro.MEMBER, [f.member(1, "Ana")]))
        s.wait_for("Transacci")
        s.send_keys("Enter")
        s.wait_for("Nuevo a")
        h.wait_until(lambda: "Cancelar" in s.text(), "the question's buttons", describe=s.describe)
        shrink_and_grow(s, "the roll-over question")
        s.send_keys("M-c")  # no roll-over
        s.wait_for("SALIR al DOS")
        assert s.files() == [last], s.files()
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([
        each_screen_and_dialog_comes_back_whole,
        the_year_dialog_comes_back_whole,
        the_roll_over_question_comes_back_whole,
    ])  # fmt: skip
