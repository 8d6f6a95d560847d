"""The fatal report on a real terminal: after the members screen, whose
last drawn cell is in column 79 of the last row, both of its lines start
in column 1, and the program ends with the report's code."""

import os
import time

import libro
import tmuxharness as h

YEAR = time.localtime().tm_year % 100


def report_lines_start_in_column_one(binary):
    with h.Session(binary) as s:
        # A book of 4-byte records where members of 1516 bytes are expected:
        # it cannot be opened.
        with open(os.path.join(s.workdir, "Socios.%03d" % YEAR), "wb") as f:
            f.write(libro.book(4, [b"abcd"]))
        h.to_menu(s)
        s.send_keys("g")
        assert s.exit_status() == 1, s.describe()
        rows = s.wait_for(h.PROMPT)
        first = [i for i, r in enumerate(rows) if "Se produjo" in r]
        assert len(first) == 1, s.describe()
        i = first[0]
        assert rows[i].startswith("Se produjo un codigo de error 1, subcodigo no disponible"), \
            s.describe()
        assert rows[i + 2].startswith(" Error abriendo"), s.describe()


if __name__ == "__main__":
    h.main([report_lines_start_in_column_one])
