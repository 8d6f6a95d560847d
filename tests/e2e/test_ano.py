"""The working year at start-up: last year's members file is carried over
into a new year's file, every purchase cleared."""

import os
import shlex
import tempfile
import time

import libro
import tmuxharness as h

MEMBER = libro.MEMBER


def members_file(members):
    """A record file of 1516-byte member records, written byte by byte."""
    recs = [libro.pack_member(number, b"Ana", surname, b"Calle Mayor", 3, b"2B", purchases=purchases)
            for number, surname, purchases in members]  # fmt: skip
    return libro.book(MEMBER, recs)


def roll_over_into_the_new_year(binary):
    year = time.localtime().tm_year % 100
    previous = (year - 1) % 100
    members = [(7, b"Garcia", [(5, 3, 1200), (1, 2, 40)]), (2, "Ibáñez".encode("cp437"), [(9, 9, 9)]),
               (9, b"Zapata", [(0, 0, 0)])]
    fixture = tempfile.NamedTemporaryFile(delete=False, suffix=".soc")
    fixture.write(members_file(members))
    fixture.close()
    command = f"cp {shlex.quote(fixture.name)} Socios.{previous:03d} && {shlex.quote(os.path.abspath(binary))}"
    try:
        with h.Session(binary, command=command) as s:
            s.wait_for("o:")  # the year field of "Transacción en curso"
            s.send_keys("Enter")
            s.wait_for("Nuevo año en curso")
            assert "desea inicializarlo" in s.text(), s.describe()
            s.send_keys("M-a")
            s.wait_for("SALIR al DOS")
            s.send_keys("a")
            assert s.exit_status() == 0, s.describe()
            data = s.read_file(f"socios.{year:03d}")
    finally:
        os.unlink(fixture.name)
    assert len(data) == libro.length(MEMBER, 3), len(data)
    assert libro.counts(data) == (3, 3, MEMBER)
    for i, (number, surname, purchases) in enumerate(members):
        rec = libro.unpack_member(libro.area(data, MEMBER, i))
        assert rec.number == number
        assert rec.surname[: len(surname)] == surname
        assert rec.ncompras == len(purchases)
        assert rec.purchases == [(0, 0, 0)] * libro.PURCHASES, f"member {i}: purchases not cleared"


if __name__ == "__main__":
    h.main([roll_over_into_the_new_year])
