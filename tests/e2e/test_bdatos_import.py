"""bdatos import against the running program: while the price list screen
has its file open, import refuses to replace it and leaves it as it was;
once the screen is left, the import replaces the list and the program shows
the imported articles."""

import os

import tmuxharness as h
from test_bdatos_export import bdatos, cell, cursor_on, export, step


CSV = "Articulo,Precio,Ubicacion,PrecioArt\r\nArroz,120,Almacén,100\r\nLeche,90,E-3,80\r\n"


def import_waits_until_the_program_lets_go(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("l")
        s.wait_for("P no Soc")
        h.wait_until(lambda: cursor_on(s, 2, 6), "the cursor on the name", describe=s.describe)
        step(s, ["Enter"], lambda s: cell(s, 6, 2, 42) == "Pan".rjust(42), "Pan typed", text="Pan")

        path = os.path.join(s.workdir, "Articulo.dbf")
        csv = os.path.join(s.workdir, "precios.csv")
        with open(csv, "w", encoding="utf-8", newline="") as f:
            f.write(CSV)
        with open(path, "rb") as f:
            before = f.read()
        mtime = os.stat(path).st_mtime_ns

        r = bdatos(binary, "import", "--replace", path, csv)
        assert r.returncode == 1, r
        assert "another program has the file open" in r.stderr, r.stderr
        assert r.stdout == "", r.stdout
        with open(path, "rb") as f:
            assert f.read() == before
        assert os.stat(path).st_mtime_ns == mtime
        assert not os.path.exists(path + ".new")
        assert [row[0] for row in export(binary, path)[1:]] == ["Pan"]

        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        r = bdatos(binary, "import", "--replace", path, csv)
        assert r.returncode == 0, r
        assert r.stdout == (f"{path}: replaced: 2 records (it held 1); 2 rows read from {csv} "
                            "(comma, UTF-8)\n"), r.stdout
        assert export(binary, path) == [["Articulo", "Precio", "Ubicacion", "PrecioArt"],
                                        ["Arroz", "120", "Almacén", "100"],
                                        ["Leche", "90", "E-3", "80"]]  # fmt: skip

        # The program opens the imported list.
        s.send_keys("l")
        s.wait_for("P no Soc")
        h.wait_until(lambda: cell(s, 6, 2, 42) == "Arroz".rjust(42) and
                     cell(s, 7, 2, 42) == "Leche".rjust(42), "the imported articles",
                     describe=s.describe)  # fmt: skip
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([import_waits_until_the_program_lets_go])
