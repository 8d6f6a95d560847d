"""bdatos against the running program: while the price list screen has its
file open, check and export read it but compact refuses; once the screen is
left, compact drops the slot a deletion freed and the list stays as it was."""

import os

import libro
import tmuxharness as h
from test_bdatos_export import bdatos, cell, cursor_on, export, step


def counts(path):
    """The file's NRegistros and NRegTotal."""
    with open(path, "rb") as f:
        return libro.counts(f.read(libro.HEADER))[:2]


def compact_waits_until_the_program_lets_go(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("l")
        s.wait_for("P no Soc")
        for i, name in enumerate(("Arroz", "Leche", "Pan")):
            row = 6 + i
            if i:
                step(s, ["M-i"], lambda s: cell(s, row, 45, 11) == "0".rjust(11), "a blank article")
            h.wait_until(lambda: cursor_on(s, 2, row), "the cursor on the name", describe=s.describe)
            step(s, ["Enter"], lambda s: cell(s, row, 2, 42) == name.rjust(42), name, text=name)
        # Delete Leche: its slot is left free.
        step(s, ["Up"], lambda s: cursor_on(s, 2, 7), "the cursor on Leche")
        s.send_keys("M-b")
        s.wait_for("ATENCION")
        step(s, ["M-a"], lambda s: cell(s, 7, 2, 42) == "Pan".rjust(42), "Leche deleted")

        path = os.path.join(s.workdir, "Articulo.dbf")
        assert counts(path) == (2, 3), counts(path)
        r = bdatos(binary, "compact", path)
        assert r.returncode == 1, r
        assert "another program has the file open" in r.stderr, r.stderr
        assert counts(path) == (2, 3)
        r = bdatos(binary, "check", path)
        assert r.returncode == 0 and ": sound: 2 records in 3 slots" in r.stdout, r
        before = export(binary, path)
        assert [row[0] for row in before[1:]] == ["Arroz", "Pan"], before

        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        r = bdatos(binary, "compact", path)
        assert r.returncode == 0, r
        assert counts(path) == (2, 2) and os.path.getsize(path) == libro.length(libro.ARTICLE, 2)
        assert export(binary, path) == before

        # The program opens the compacted list as before.
        s.send_keys("l")
        s.wait_for("P no Soc")
        h.wait_until(lambda: cell(s, 7, 2, 42) == "Pan".rjust(42), "Pan on row 7", describe=s.describe)
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([compact_waits_until_the_program_lets_go])
