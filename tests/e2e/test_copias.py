"""A member deleted by mistake in the program comes back: the program keeps
the register as it was before its first change of the day in copias/,
bdatos copias lists that copy and bdatos restaura puts it back, with every
purchase of the member."""

import os
import time

import libro
import tmuxharness as h
from test_bdatos_export import bdatos
from test_socios import wait_cell


def deleted_member_comes_back_with_copias_and_restaura(binary):
    members = [
        libro.pack_member(1, b"Ana", b"Lopez", b"Mayor", 3, b"2A",
                          purchases=[(d, 3, 100 * d) for d in range(1, 29)]),
        libro.pack_member(2, b"Luis", b"Garcia", b"Sol", 8, b"1B",
                          purchases=[(5, 6, 1250)]),
    ]  # fmt: skip
    with h.Session(binary) as s:
        name = "Socios.%03d" % (time.localtime().tm_year % 100)
        path = os.path.join(s.workdir, name)
        before = libro.book(libro.MEMBER, members)
        with open(path, "wb") as f:
            f.write(before)
        h.to_menu(s)
        s.send_keys("g")
        wait_cell(s, 2, 13, "Lopez")
        # Delete the member under the cursor, confirmed: the mistake.
        s.send_keys("M-e")
        s.wait_for("confirme eliminacion")
        s.send_keys("M-a")
        h.wait_until(lambda: "Lopez" not in s.text() and "Garcia" in s.text(),
                     "the member gone", describe=s.describe)  # fmt: skip
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        with open(path, "rb") as f:
            assert [r[:4] for r in libro.sound_records(f.read(), libro.MEMBER)] == [members[1][:4]]

        r = bdatos(binary, "copias", cwd=s.workdir)
        assert r.returncode == 0, r
        lines = [l for l in r.stdout.splitlines() if l.startswith(name)]
        assert len(lines) == 1, r.stdout
        assert lines[0].split()[3] == "2" and lines[0].endswith(": sound"), lines[0]
        copy = lines[0].split()[5].rstrip(":")

        r = bdatos(binary, "restaura", copy, cwd=s.workdir)
        assert r.returncode == 0, r
        with open(path, "rb") as f:
            assert f.read() == before

        # The program shows the member again, with the purchases.
        s.send_keys("g")
        wait_cell(s, 2, 13, "Lopez")
        assert "Garcia" in s.screen()[13], s.describe()
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([deleted_member_comes_back_with_copias_and_restaura])
