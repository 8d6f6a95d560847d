"""The working year at start-up: last year's members file is carried over
into a new year's file, every purchase cleared."""

import os
import shlex
import struct
import tempfile
import time

import tmuxharness as h

MEMBER = 1516


def members_file(members):
    """A record file of 1516-byte member records, written byte by byte."""
    header = b"BDatos::KW::\0" + bytes([0x1A, 1, 0]) + bytes(217)
    header += struct.pack("<iii", len(members), len(members), MEMBER)
    body = b""
    for i, (number, surname, purchases) in enumerate(members):
        rec = struct.pack("<i16s21s26sh5sh", number, b"Ana", surname, b"Calle Mayor", 3, b"2B",
                          len(purchases))
        for day, month, amount in purchases:
            rec += struct.pack("<BBi", day, month, amount)
        rec += bytes(MEMBER - len(rec))
        body += b" " + struct.pack("<i", i) + rec
    return header + body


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
    assert len(data) == 245 + 3 * (MEMBER + 5), len(data)
    assert struct.unpack_from("<iii", data, 233) == (3, 3, MEMBER)
    for i, (number, surname, purchases) in enumerate(members):
        rec = data[245 + i * (MEMBER + 5) + 5:][:MEMBER]
        assert struct.unpack_from("<i", rec, 0)[0] == number
        assert rec[20:20 + len(surname)] == surname
        assert struct.unpack_from("<h", rec, 74)[0] == len(purchases)
        assert rec[76:] == bytes(240 * 6), f"member {i}: purchases not cleared"


if __name__ == "__main__":
    h.main([roll_over_into_the_new_year])
