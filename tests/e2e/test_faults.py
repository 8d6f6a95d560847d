"""Terminal faults. SIGHUP, SIGTERM or the pane closed while an input field,
a confirmation or a long sort is open: the program ends, the book holds
every change it acknowledged and is sound, and the terminal is given back
(not left raw). A second copy of the program: test_two_copies.py."""

import os
import signal
import subprocess
import time

import libro
import tmuxharness as h

RED = 4  # the highlighted cell's background
YEAR = time.localtime().tm_year % 100  # the working year the start-up offers

SIZES = {"members": libro.MEMBER, "prices": libro.ARTICLE, "expenses": libro.EXPENSE}
FILES = {"members": "Socios.%03d" % YEAR, "prices": "Articulo.dbf", "expenses": "GastosI.%03d" % YEAR}
MENU_KEY = {"members": "g", "prices": "l", "expenses": "s"}
FIRST_CELL = {"members": (2, 13), "prices": (2, 6), "expenses": (2, 6)}


# ---- record files, outside the program
def member(n, name):
    return libro.pack_member(n, name, "Apellido", ncompras=2, purchases=[(3, 4, 500 + n)])


def article(n):
    return libro.pack_article("Articulo %d" % n, 100 * n, member_price=90 * n)


def expense(n):
    return libro.pack_expense(YEAR, 1 + n % 28, 1 + n % 12, "Compra %d" % n, n % 5, 10 * n, 2)


def write_book(s, which, records):
    with open(os.path.join(s.workdir, FILES[which]), "wb") as f:
        f.write(libro.book(SIZES[which], records))


# ---- the screen
def highlighted(s, col, row):
    return h.pc_color(s.cell(col, row).bg) == RED


def wait_cell(s, col, row, text=None):
    """The cursor cell at (col, row), and text on that row when given: the
    program then waits in the button bar."""
    def ready():
        return highlighted(s, col, row) and (text is None or text in s.screen()[row - 1])

    h.wait_until(ready, f"the cursor at {col},{row}" + (f" with {text!r}" if text else ""),
                 describe=s.describe)  # fmt: skip


def enter_book(s, which):
    h.to_menu(s)
    s.send_keys(MENU_KEY[which])
    wait_cell(s, *FIRST_CELL[which])


def tty_is_sane(s):
    """The pane's terminal as a shell wants it: canonical input and echo."""
    tty = s.pane("#{pane_tty}")
    out = subprocess.run(["stty", "-F", tty, "-a"], capture_output=True, text=True,
                         timeout=h.DEADLINE).stdout.split()  # fmt: skip
    return "icanon" in out and "echo" in out and "-icanon" not in out


def restored(s):
    return s.pane("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}") == "0 1 0 0"


def wait_process_gone(pid, what):
    h.wait_until(lambda: not h.alive(pid), what)


# ---- the states a fault meets
def acknowledged_edit_expenses(s):
    """Article of the first expense rewritten: the edit ends with Enter,
    which writes the record back."""
    s.send_keys("Right")
    wait_cell(s, 13, 6)
    s.send_keys("Enter", *["BSpace"] * 10)
    s.send_text("Hecho")
    s.send_keys("Enter")
    wait_cell(s, 13, 6, "Hecho")


def in_a_field(s):
    s.send_keys("Right")
    wait_cell(s, 38, 6)
    s.send_text("4")  # the quantity field opens with "2" and the digit, not yet stored
    h.wait_until(lambda: s.screen()[5][37:45].strip().startswith("24"), "the open field",
                 describe=s.describe)  # fmt: skip


def in_a_dialog(s):
    s.send_keys("M-b")  # delete: the confirmation waits
    s.wait_for("confirme eliminacion")


def kill_with(s, pid, how):
    if how == "pane":
        s.tmux("kill-pane", "-t", "e2e", check=False)
    else:
        os.kill(pid, how)


def check_expenses_after(s, how, records):
    data = s.read_file(FILES["expenses"])
    got = libro.sound_records(data, libro.EXPENSE)
    assert len(got) == len(records), len(got)  # nothing deleted, nothing added
    first, was = libro.unpack_expense(got[0]), libro.unpack_expense(records[0])
    assert first.article[:5] == b"Hecho", first
    assert (first.supplier, first.price, first.quantity) == (
        was.supplier, was.price, was.quantity), "a field left open was stored"  # fmt: skip
    assert got[1:] == records[1:]


def faults_in_a_field_and_a_dialog_keep_the_book(binary):
    records = [expense(n) for n in range(1, 6)]
    for state in (in_a_field, in_a_dialog):
        for how in (signal.SIGHUP, signal.SIGTERM, "pane"):
            with h.Session(binary) as s:
                write_book(s, "expenses", records)
                enter_book(s, "expenses")
                acknowledged_edit_expenses(s)
                state(s)
                pid = s.pid()
                kill_with(s, pid, how)
                wait_process_gone(pid, f"the program to end after {how} in {state.__name__}")
                if how != "pane":
                    assert s.exit_status() == 128 + how, (how, state.__name__)
                    s.wait_for(h.PROMPT)
                    assert restored(s), (how, state.__name__)
                    assert tty_is_sane(s), (how, state.__name__)
                check_expenses_after(s, how, records)


def faults_during_a_long_sort_keep_the_book(binary):
    n = 50000  # 76 MB: more than a sort holds in memory, so it works on the file
    names = ["N%06d" % ((k * 7919) % n) for k in range(n)]  # all different, out of order
    records = [member(k + 1, names[k]) for k in range(n)]
    for how in (signal.SIGHUP, signal.SIGTERM, "pane"):
        with h.Session(binary) as s:
            write_book(s, "members", records)
            enter_book(s, "members")
            s.send_keys("Right")  # the name of the first member, acknowledged
            wait_cell(s, 9, 13)
            s.send_keys("Enter", *["BSpace"] * 8)
            s.send_text("Zuleta")
            s.send_keys("Enter")
            wait_cell(s, 9, 13, "Zuleta")
            pid = s.pid()
            s.send_keys("M-r")
            s.wait_for("Elija orden")
            before = h.cpu_seconds(pid)
            s.send_keys("2")  # by name: a sort on the file, seconds long
            # Under way: it has worked a while (or, were it quick, is done).
            h.wait_until(lambda: h.cpu_seconds(pid) > before + 0.3 or "Elija orden" not in s.text(),
                         "the sort to be under way", describe=s.describe)  # fmt: skip
            in_sort = "Elija orden" in s.text()
            sent = time.monotonic()
            kill_with(s, pid, how)
            wait_process_gone(pid, f"the program to end after {how} in a sort")
            print(f"      {how if how == 'pane' else signal.Signals(how).name} "
                  f"{'during' if in_sort else 'after'} the sort: ended "
                  f"{time.monotonic() - sent:.2f} s after it")
            if how != "pane":
                assert s.exit_status() == 128 + how, how
                s.wait_for(h.PROMPT)
                assert restored(s) and tty_is_sane(s), how
            got = libro.sound_records(s.read_file(FILES["members"]), libro.MEMBER)
            assert len(got) == n, len(got)
            by_number = {libro.unpack_member(r).number: r for r in got}
            assert len(by_number) == n  # every member once
            assert libro.unpack_member(by_number[1]).name[:6] == b"Zuleta", by_number[1][:30]
            for k in (2, 1000, n):
                assert by_number[k] == records[k - 1], k


if __name__ == "__main__":
    h.main([
        faults_in_a_field_and_a_dialog_keep_the_book,
        faults_during_a_long_sort_keep_the_book,
    ])  # fmt: skip
