"""Measures the program on a terminal: bytes written per keystroke, the time
from start to the drawn menu, the time of the long operations and the peak
memory with 100 000-record books; the print button's listing and bdatos
informe on books of as many records. A measurement, not a test: it fails only
when the program does not do what the steps expect, and prints the figures
next to their targets.

    python3 bench/terminal.py path/to/torvenia [--records N] [--runs R] [--out FILE]
                              [--part all|screens|listings]

Bytes are counted twice: the program's own writes (wchar in /proc/PID/io;
these steps write no record file) and what tmux receives from the pane
(pipe-pane into a file). The start time is taken on a pseudo-terminal of
its own, without tmux, from the fork to the last byte of the drawn screen.
"""

import argparse
import fcntl
import json
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import tmuxharness as h  # noqa: E402

import libro  # noqa: E402


# ------------------------------------------------------------------ books

WORDS = ["Arroz", "Leche", "Pan", "Aceite", "Harina", "Azucar", "Sal", "Cafe", "Te", "Vino",
         "Agua", "Queso", "Huevos", "Pasta", "Atun", "Judias", "Lentejas", "Garbanzos"]


def name(i):
    # Names in no order, so that a sort has work to do.
    j = (i * 2654435761) % 1000003
    return f"{WORDS[j % len(WORDS)]} {j:07d}".encode("ascii")


def expenses(n, year):
    return libro.book(libro.EXPENSE, [libro.pack_expense(year, 1 + i % 28, 1 + i % 12, name(i),
                                                         i % 500, 100 + i % 9000, 1 + i % 20)
                                      for i in range(n)])  # fmt: skip


def prices(n):
    return libro.book(libro.ARTICLE, [libro.pack_article(name(i), 100 + i % 9000,
                                                         f"Estante {i % 97}".encode(),
                                                         90 + i % 8000)
                                      for i in range(n)])  # fmt: skip


def members(n):
    # Each member with 1 to 8 purchases, so the purchases panel changes with
    # the cursor.
    def record(i):
        buys = [(1 + (i + j) % 28, 1 + j % 12, 100 * (j + 1) + i % 97) for j in range(1 + i % 8)]
        return libro.pack_member(i + 1, b"Nombre", name(i), b"Calle Mayor", i % 200, b"1A",
                                 purchases=buys)  # fmt: skip
    return libro.book(libro.MEMBER, [record(i) for i in range(n)])


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ------------------------------------------------------- the process seen

def vm(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])  # kB
    return None


class Pane:
    """The running program, its byte counters and the pane's output file."""

    def __init__(self, s, pipe_file):
        self.s = s
        self.pid = s.pid()
        self.pipe_file = pipe_file
        s.tmux("pipe-pane", "-o", "-t", "e2e", f"cat >> {pipe_file}")
        h.wait_until(lambda: os.path.exists(pipe_file), "the pane's output file")

    def piped(self):
        return os.path.getsize(self.pipe_file)

    def wait_idle(self, before, nbytes=1, timeout=600.0):
        """Until the program has read nbytes more and waits for input again,
        with its output stable."""
        def idle():
            if not self.s.running():
                raise AssertionError("the program ended\n" + self.s.describe())
            # Waiting before and after the counters are read: they are final.
            if not h.waiting_for_input(self.pid):
                return None
            io = h.io_counters(self.pid)
            if io["rchar"] < before["rchar"] + nbytes or not h.waiting_for_input(self.pid):
                return None
            return io
        io = h.wait_until(idle, "the program to wait for input", timeout, self.s.describe)
        return io

    def key(self, *keys, nbytes=1, timeout=600.0, text=None):
        """Sends keys (or a text); returns (bytes written, bytes piped,
        seconds)."""
        before = h.io_counters(self.pid)
        piped0 = self.piped()
        t0 = time.monotonic()
        if text is not None:
            self.s.send_text(text)
            nbytes = len(text.encode())
        else:
            self.s.send_keys(*keys)
        after = self.wait_idle(before, nbytes, timeout)
        t1 = time.monotonic()
        wrote = after["wchar"] - before["wchar"]
        # tmux forwards the pane's output asynchronously.
        try:
            h.wait_until(lambda: self.piped() - piped0 >= wrote, "the pane's output", 5.0)
        except AssertionError:
            pass
        return wrote, self.piped() - piped0, t1 - t0


# --------------------------------------------------------------- figures

class Figures:
    def __init__(self):
        self.rows = []

    def add(self, what, value, unit, target=None, note=""):
        self.rows.append({"what": what, "value": value, "unit": unit, "target": target,
                          "note": note})  # fmt: skip
        t = ""
        if target is not None:
            if value <= target:
                t = f"  target ≤ {target} {unit}: met"
            else:
                t = f"  target ≤ {target} {unit}: MISSED by {value - target:g} {unit}"
                if target:
                    t += f" ({value / target:.1f}×)"
        print(f"  {what}: {value:g} {unit}{t}{'  ' + note if note else ''}", flush=True)


def median_of(pane, keys, n):
    """Median bytes written and piped over n presses of the same keys."""
    w, p, t = [], [], []
    for _ in range(n):
        a, b, c = pane.key(*keys)
        w.append(a), p.append(b), t.append(c)
    return statistics.median(w), statistics.median(p), w


def cursor_on(s, col, row):
    c = s.cell(col, row)
    return h.pc_color(c.fg) == 0 and h.pc_color(c.bg) == 4


def table_session(binary, n, fig):
    year = time.localtime().tm_year % 100
    with h.Session(binary) as s:
        write(os.path.join(s.workdir, f"Socios.{year:03d}"), members(n))
        write(os.path.join(s.workdir, f"GastosI.{year:03d}"), expenses(n, year))
        write(os.path.join(s.workdir, "Articulo.dbf"), prices(n))
        h.to_menu(s)
        pane = Pane(s, os.path.join(s.ctldir, "pane.out"))
        pid = pane.pid
        h.wait_until(lambda: h.waiting_for_input(pid), "the menu to wait")
        fig.add("VmHWM at the main menu", vm(pid, "VmHWM"), "kB")

        before = h.io_counters(pid)
        time.sleep(5.0)  # the measuring window
        after = h.io_counters(pid)
        fig.add("idle at the main menu, 5 s", after["wchar"] - before["wchar"], "bytes", 0)

        # ---- internal expenses
        w, p, t = pane.key("s")
        s.wait_for("Nº Pdor")
        h.wait_until(lambda: cursor_on(s, 2, 6), "the cursor on the first date")
        fig.add(f"open the expenses screen ({n} records): bytes", w, "bytes", note=f"piped {p}")
        fig.add(f"open the expenses screen ({n} records): time", round(t * 1000, 1), "ms",
                note="with the 150 ms the chosen menu button is shown pressed")

        w, p, ws = median_of(pane, ["Down"], 5)
        fig.add("expenses: cursor Down within a page (median of 5)", w, "bytes", 300,
                f"piped {p}; each {ws}")
        w, p, ws = median_of(pane, ["Right"], 4)
        fig.add("expenses: cursor Right within a row (median of 4)", w, "bytes", 300,
                f"piped {p}; each {ws}")
        w, p, ws = median_of(pane, ["NPage"], 5)
        fig.add("expenses: page turn PgDn (median of 5)", w, "bytes", note=f"piped {p}; each {ws}")
        w, p, ws = median_of(pane, ["PPage"], 3)
        fig.add("expenses: page turn PgUp (median of 3)", w, "bytes", note=f"piped {p}; each {ws}")

        w, p, _ = pane.key("M-b")
        s.wait_for("confirme eliminacion")
        fig.add("expenses: open the deletion box (Alt-B)", w, "bytes", note=f"piped {p}")
        w, p, _ = pane.key("M-c")
        s.wait_gone("confirme eliminacion")
        fig.add("expenses: close the deletion box (Alt-C, Cancelar)", w, "bytes",
                note=f"piped {p}")

        w, p, _ = pane.key("M-o")
        s.wait_for("Elija orden a seguir")
        fig.add("expenses: open the sort box (Alt-O)", w, "bytes", note=f"piped {p}")
        w, p, _ = pane.key("Escape")
        s.wait_gone("Elija orden a seguir")
        fig.add("expenses: close the sort box (Escape, page redrawn)", w, "bytes",
                note=f"piped {p}")

        before = h.io_counters(pid)
        piped0 = pane.piped()
        time.sleep(5.0)  # the measuring window
        after = h.io_counters(pid)
        fig.add("idle at the expenses screen, 5 s", after["wchar"] - before["wchar"], "bytes", 0,
                f"piped {pane.piped() - piped0}")

        pane.key("M-o")
        s.wait_for("Elija orden a seguir")
        w, p, t = pane.key("2")  # by article name
        s.wait_gone("Elija orden a seguir")
        fig.add(f"expenses: sort {n} records by article, key to redrawn page", round(t, 2), "s")
        fig.add("VmHWM after the expenses sort", vm(pid, "VmHWM"), "kB")

        pane.key("M-m")
        s.wait_for("SALIR al DOS")

        # ---- price list
        w, p, t = pane.key("l")
        s.wait_for("P no Soc")
        fig.add(f"open the price list ({n} records): time", round(t * 1000, 1), "ms",
                note=f"{w} bytes; with the 150 ms press")
        w, p, ws = median_of(pane, ["Down"], 5)
        fig.add("price list: cursor Down within a page (median of 5)", w, "bytes", 300,
                f"piped {p}; each {ws}")
        w, p, ws = median_of(pane, ["NPage"], 5)
        fig.add("price list: page turn PgDn (median of 5)", w, "bytes", note=f"piped {p}; each {ws}")

        pane.key("C-f")
        s.wait_for("Comando: Buscar")
        pane.key(text="zzzz")  # no article has it
        pane.key("Enter")
        w, p, t = pane.key("M-a")
        s.wait_for("No se encontr")
        fig.add(f"price list: search for an absent name over {n} records", round(t, 2), "s")
        pane.key("F5")  # the notice waits for a key and leaves it to the screen: one it drops
        s.wait_gone("Comando: Buscar")

        pane.key("M-o")
        s.wait_for("Elija orden a seguir")
        w, p, t = pane.key("n")  # by name
        s.wait_gone("Elija orden a seguir")
        fig.add(f"price list: sort {n} records by name, key to redrawn page", round(t, 2), "s")
        fig.add("VmHWM after the price list", vm(pid, "VmHWM"), "kB")

        pane.key("M-m")
        s.wait_for("SALIR al DOS")

        # ---- members (1516-byte records, the purchases panel of the member
        # under the cursor)
        w, p, t = pane.key("g")
        s.wait_for("Reordenar")
        fig.add(f"open the members screen ({n} records): time", round(t * 1000, 1), "ms",
                note=f"{w} bytes; with the 150 ms press")
        w, p, ws = median_of(pane, ["Down"], 5)
        fig.add("members: cursor Down within a page (median of 5)", w, "bytes", 300,
                f"piped {p}; each {ws}")
        w, p, ws = median_of(pane, ["Right"], 3)
        fig.add("members: cursor Right within a row (median of 3)", w, "bytes", 300,
                f"piped {p}; each {ws}")
        w, p, ws = median_of(pane, ["NPage"], 5)
        fig.add("members: page turn PgDn (median of 5)", w, "bytes", note=f"piped {p}; each {ws}")
        pane.key("M-r")
        s.wait_for("Elija orden a seguir")
        w, p, t = pane.key("n")  # by name and surname
        s.wait_gone("Elija orden a seguir")
        fig.add(f"members: sort {n} records by name, key to redrawn page", round(t, 2), "s")
        fig.add("VmHWM after the members sort", vm(pid, "VmHWM"), "kB")
        pane.key("M-m")
        s.wait_for("SALIR al DOS")
        fig.add("VmHWM at the end (peak of the whole run)", vm(pid, "VmHWM"), "kB")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def listing_session(binary, n, fig):
    """The print button on n expenses and n articles: the key to the box that
    tells the listing is written (the whole listing, 60 records a page)."""
    year = time.localtime().tm_year % 100
    with h.Session(binary) as s:
        write(os.path.join(s.workdir, f"GastosI.{year:03d}"), expenses(n, year))
        write(os.path.join(s.workdir, "Articulo.dbf"), prices(n))
        h.to_menu(s)
        pane = Pane(s, os.path.join(s.ctldir, "pane.out"))
        for menu, ready, what in (("s", "Nº Pdor", "expenses"), ("l", "P no Soc", "price list")):
            pane.key(menu)
            s.wait_for(ready)
            times = []
            for _ in range(3):
                _, _, t = pane.key("M-p")
                s.wait_for("Listado escrito")
                times.append(t)
                pane.key("x")
                s.wait_gone("Listado escrito")
            size = os.path.getsize(os.path.join(s.workdir, "PrnFile.out"))
            fig.add(f"{what}: listing of {n} records, Alt-P to the box (median of 3)",
                    round(statistics.median(times), 2), "s", 1.0,
                    f"min {min(times):.2f}, max {max(times):.2f}; {size} bytes")
            pane.key("M-m")
            s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def report_figure(binary, n, fig):
    """bdatos informe, the whole process, on a folder of this year's and last
    year's members and expenses and a price list, n records each."""
    bdatos = os.path.join(os.path.dirname(binary), "..", "tools", "bdatos")
    year = time.localtime().tm_year % 100
    last = (year + 99) % 100
    with tempfile.TemporaryDirectory(dir=os.path.dirname(binary)) as d:
        for name_, data in ((f"Socios.{year:03d}", members(n)), (f"Socios.{last:03d}", members(n)),
                            (f"GastosI.{year:03d}", expenses(n, year)),
                            (f"GastosI.{last:03d}", expenses(n, last)),
                            ("Articulo.dbf", prices(n))):
            write(os.path.join(d, name_), data)
        times = []
        for _ in range(3):
            t0 = time.monotonic()
            subprocess.run([bdatos, "informe", d, "-o", os.path.join(d, "informe.html")],
                           check=True)
            times.append(time.monotonic() - t0)
        size = os.path.getsize(os.path.join(d, "informe.html"))
    fig.add(f"bdatos informe, five books of {n} records, whole process (median of 3)",
            round(statistics.median(times), 2), "s", 1.0,
            f"min {min(times):.2f}, max {max(times):.2f}; a page of {size} bytes")


def rollover_session(binary, n, fig):
    """The year's members file made from last year's: n members copied."""
    year = time.localtime().tm_year % 100
    with h.Session(binary) as s:
        write(os.path.join(s.workdir, f"Socios.{(year + 99) % 100:03d}"), members(n))
        s.wait_for("Transacci")
        pane = Pane(s, os.path.join(s.ctldir, "pane.out"))
        h.wait_until(lambda: h.waiting_for_input(pane.pid), "the year dialog to wait")
        pane.key("Enter")
        s.wait_for("Nuevo a")
        w, p, t = pane.key("M-a")  # Aceptar
        s.wait_for("SALIR al DOS")
        fig.add(f"year roll-over of {n} members, key to the menu", round(t, 2), "s")
        fig.add("VmHWM after the roll-over", vm(pane.pid, "VmHWM"), "kB")
        made = [f for f in s.files() if f.lower() == f"socios.{year:03d}"]
        assert len(made) == 1, s.files()
        size = os.path.getsize(os.path.join(s.workdir, made[0]))
        assert size == libro.length(libro.MEMBER, n), size
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


# ------------------------------------------------------------ start time

def start_once(binary, term):
    """Fork to the year dialog drawn, then Enter to the menu drawn: the
    seconds of each, each up to its last byte before the wait."""
    work = tempfile.mkdtemp(prefix="torvenia-start-")
    year = time.localtime().tm_year % 100
    write(os.path.join(work, f"Socios.{year:03d}"), libro.book(libro.MEMBER, []))
    env = dict(os.environ, TERM=term, LANG=h.utf8_locale(), LC_ALL=h.utf8_locale())
    env = {k: v for k, v in env.items() if not k.startswith("TMUX")}
    t0 = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(work)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    out = bytearray()
    last = t0

    def pump(until_text, timeout=30.0):
        nonlocal last
        end = time.monotonic() + timeout
        seen = False
        while time.monotonic() < end:
            r, _, _ = select.select([fd], [], [], 0.002)
            if r:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    raise AssertionError("the program ended")
                last = time.monotonic()
                out.extend(chunk)
                continue
            if not seen:
                seen = until_text in out
            if seen and h.waiting_for_input(pid):
                r, _, _ = select.select([fd], [], [], 0.02)  # nothing left in the pipe
                if not r:
                    return last
        raise AssertionError(f"no {until_text!r} in time")

    try:
        dialog = pump("Transacci".encode()) - t0
        t1 = time.monotonic()
        os.write(fd, b"\r")
        menu = pump(b"al DOS") - t1
        return dialog, menu
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(work, ignore_errors=True)


def start_time(binary, runs, fig):
    term = h.terminal_type()
    dialogs, menus = [], []
    for _ in range(runs):
        d, m = start_once(binary, term)
        dialogs.append(d)
        menus.append(m)
    d, m = statistics.median(dialogs), statistics.median(menus)
    fig.add(f"start to the drawn year dialog (median of {runs}, TERM={term})", round(d * 1000, 1),
            "ms", note=f"min {min(dialogs) * 1000:.1f}, max {max(dialogs) * 1000:.1f}")
    fig.add("Enter on the year to the drawn menu (median)", round(m * 1000, 1), "ms",
            note=f"min {min(menus) * 1000:.1f}, max {max(menus) * 1000:.1f}; "
            "Enter in the field sounds the 50 ms beep first")
    fig.add("start to the drawn menu, the year confirmed at once", round((d + m) * 1000, 1), "ms",
            50)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--records", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--out", help="the figures as JSON")
    ap.add_argument("--part", choices=["all", "screens", "listings"], default="all",
                    help="screens: start, tables and roll-over; listings: the print button's "
                    "listings and bdatos informe")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    fig = Figures()
    if args.part in ("all", "screens"):
        print("start time:", flush=True)
        start_time(binary, args.runs, fig)
        print(f"table screens with {args.records}-record books:", flush=True)
        table_session(binary, args.records, fig)
        print("year roll-over:", flush=True)
        rollover_session(binary, args.records, fig)
    if args.part in ("all", "listings"):
        print(f"the listing and the report of {args.records}-record books:", flush=True)
        listing_session(binary, args.records, fig)
        report_figure(binary, args.records, fig)
    if args.out:
        with open(args.out, "w") as f:
            json.dump(fig.rows, f, indent=1)


if __name__ == "__main__":
    main()
