"""The members screen in a real terminal, from the keyboard alone: a member
added with a purchase reaches the file byte for byte, and a member is found
by the beginning of the surname."""

import os
import re
import time

import libro
import tmuxharness as h

RED = 4  # the highlighted cell's background


def highlighted(s, col, row):
    return h.pc_color(s.cell(col, row).bg) == RED


def wait_cell(s, col, row, text=None):
    """Waits until the cursor cell stands at (col, row), and, when given,
    text shows on that row; the program then waits in the button bar."""
    def ready():
        if not highlighted(s, col, row):
            return False
        return text is None or text in s.screen()[row - 1]

    h.wait_until(ready, f"the cursor at column {col}, row {row}" + (f" with {text!r}" if text else ""),
                 describe=s.describe)  # fmt: skip


def members_file(s):
    names = [n for n in s.files() if re.fullmatch(r"(?i)socios\.\d{3}", n)]
    assert len(names) == 1, names
    return s.read_file(names[0])


def member_with_a_purchase_reaches_the_file(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("g")
        wait_cell(s, 2, 13, "│ 0000 │")
        # Each edit ends with Enter, after which the field empties the
        # keyboard: the next keys go only once the cursor is back.
        s.send_keys("Enter", "BSpace", "4", "2", "Enter")
        wait_cell(s, 2, 13, "│ 0042 │")
        s.send_keys("Right")
        wait_cell(s, 9, 13)
        s.send_keys("a", "n", "a", "Enter")
        wait_cell(s, 9, 13, "Ana")
        s.send_keys("M-c")  # Compras Soc: the focus on the purchases
        wait_cell(s, 2, 3)
        s.send_keys("Enter", "BSpace", "BSpace", "BSpace", "BSpace", "0", "5", "1", "2", "Enter")
        wait_cell(s, 2, 3, "05-12-")
        s.send_keys("Right")
        wait_cell(s, 13, 3)
        s.send_keys("Enter", "BSpace", "1", "2", "5", "0", "Enter")
        wait_cell(s, 13, 3, "1.250")
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()

        records = libro.records(members_file(s), libro.MEMBER)
        assert len(records) == 1, len(records)
        want = libro.pack_member(42, b"Ana", ncompras=1, purchases=[(5, 12, 1250)])
        assert records[0] == want, records[0][:90].hex()


def members_file_bytes(members):
    """A members file holding (number, first name, surname) in order, each
    with one blank purchase."""
    return libro.book(libro.MEMBER, [libro.pack_member(number, first, surname, ncompras=1)
                                     for number, first, surname in members])  # fmt: skip


def member_found_by_surname(binary):
    surnames = ["Lopez", "Bogarde", "G", "Perez", "Ruiz", "Sanz", "Diaz", "Moreno",
                "Alonso", "Gil", "Vega", "Mora", "Garrido", "Ortega", "Garcia"]  # fmt: skip
    members = [(i + 1, "Nombre%d" % (i + 1), name) for i, name in enumerate(surnames)]
    with h.Session(binary) as s:
        # The working year is the year of the system date, which the
        # start-up offers; the file is in place before the screen opens it.
        name = "Socios.%03d" % (time.localtime().tm_year % 100)
        with open(os.path.join(s.workdir, name), "wb") as f:
            f.write(members_file_bytes(members))
        h.to_menu(s)
        s.send_keys("g")
        wait_cell(s, 2, 13, "Lopez")
        s.send_keys("M-b")
        s.wait_for("Apellido:")
        wait_cell(s, 35, 9)
        s.send_keys("Tab", "Tab")
        wait_cell(s, 35, 11)
        s.send_keys("g", "a", "r", "Enter")
        wait_cell(s, 35, 11, "Gar")
        s.send_keys("M-a")  # Aceptar
        wait_cell(s, 2, 13, "Garrido")
        rows = s.screen()
        assert rows[12].startswith("│ 0013 │"), s.describe()
        assert rows[13].startswith("│ 0014 │") and rows[14].startswith("│ 0015 │"), s.describe()
        assert "Apellido:" not in s.text(), s.describe()
        # The repeat forward (Delete) finds the next one.
        s.send_keys("DC")
        wait_cell(s, 2, 13, "Garcia")
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([member_with_a_purchase_reaches_the_file, member_found_by_surname])
