"""The internal expenses book in a real terminal: from the menu, a line is
typed with an article holding an ñ, the screen is left with Alt-M and the
program with `a`; the file holds the line, the ñ as code page 437's 164, and
the cursor cell shows black on red."""

import libro
import tmuxharness as h


def cursor_on(s, col, row):
    """The cell at col, row is drawn as the cursor: black on red."""
    c = s.cell(col, row)
    return h.pc_color(c.fg) == 0 and h.pc_color(c.bg) == 4


def step(s, keys, expect, what):
    """Sends one group of keys, then waits until expect(s) holds."""
    s.send_keys(*keys)
    h.wait_until(lambda: expect(s), what, describe=s.describe)


def line_with_enye_reaches_the_file(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("s")
        s.wait_for("Nº Pdor")
        h.wait_until(lambda: cursor_on(s, 2, 6), "the cursor on the first date", describe=s.describe)

        step(s, ["BSpace"] * 4 + ["0", "5", "0", "3", "Enter"],
             lambda s: s.screen()[5][1:7] == " 05-03", "the date 05-03")  # fmt: skip
        step(s, ["Right"], lambda s: cursor_on(s, 13, 6), "the cursor on the article")
        s.send_text("piña")
        step(s, ["Enter"], lambda s: s.screen()[5][12:36] == " " * 20 + "Piña", "the article")
        step(s, ["Right"], lambda s: cursor_on(s, 38, 6), "the cursor on the quantity")
        step(s, ["3", "Enter"], lambda s: s.screen()[5][37:44] == "   0003", "the quantity")
        step(s, ["Right"], lambda s: cursor_on(s, 46, 6), "the cursor on the price")
        step(s, ["1", "2", "5", "0", "Enter"],
             lambda s: s.screen()[5][45:69] == "     1.250│        3.750", "the price and total")  # fmt: skip
        # Each key separately: the screen drops keys typed ahead of a move.
        step(s, ["Right"], lambda s: cursor_on(s, 57, 6), "the cursor on the total")
        step(s, ["Right"], lambda s: cursor_on(s, 71, 6), "the cursor on the supplier")
        step(s, ["7", "Enter"], lambda s: s.screen()[5][70:79] == "      007", "the supplier")

        # The cursor cell, black on red, over all its nine cells; the cell
        # it left is white on black again.
        for col in range(71, 80):
            assert cursor_on(s, col, 6), (col, s.cell(col, 6))
        left = s.cell(46, 6)
        assert h.pc_color(left.fg) == 15 and h.pc_color(left.bg) == 0, left

        s.send_keys("M-m")
        h.to_menu(s)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()

        names = [n for n in s.files() if n.startswith("GastosI.")]
        assert len(names) == 1, s.files()
        data = s.read_file(names[0])
        assert len(data) == libro.length(libro.EXPENSE, 1), len(data)
        assert data[: len(libro.SIGNATURE)] == libro.SIGNATURE, data[:16]
        assert libro.counts(data) == (1, 1, libro.EXPENSE), libro.counts(data)
        year = int(names[0][len("GastosI."):])
        entry = libro.entry(data, libro.EXPENSE, 0)
        assert entry == (libro.LIVE, 0), entry
        record = libro.area(data, libro.EXPENSE, 0)
        want = libro.pack_expense(year, 5, 3, b"Pi\xa4a", 7, 1250, 3)
        assert record == want, (record, want)


if __name__ == "__main__":
    h.main([line_with_enye_reaches_the_file])
