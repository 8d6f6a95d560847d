"""The program on other terminals and without UTF-8: in the C locale the
frames come out in the terminal's line-drawing set and the letters as plain
ASCII, cell for cell where the UTF-8 screen has them; without colours
(vt100) buttons, fields and the table's cursor are reverse video, a button's
hot letter underlined in it."""

import os
import shlex
import subprocess
import time

import tmuxharness as h

C_LOCALE = {"LC_ALL": "C", "LANG": "C"}
TERMS = ("xterm-256color", "tmux-256color", "screen-256color", "screen", "linux", "vt100")


def present_terms():
    return [t for t in TERMS if h.has_terminfo(t)]


def skip_missing_terms():
    """Once the terminals present have passed: a skip naming the others."""
    missing = [t for t in TERMS if not h.has_terminfo(t)]
    if missing:
        h.skip("no terminfo entry for " + ", ".join(missing))


def has_cap(term, cap):
    """Whether the terminfo entry of term has the string capability cap."""
    return subprocess.run(["tput", "-T", term, cap], capture_output=True).returncode == 0

# What tmux shows for the letters of the line-drawing set (the DEC special
# graphics): capture-pane gives the letter, between SO and SI with -e.
DEC = {
    "l": "┌", "k": "┐", "m": "└", "j": "┘", "t": "├", "u": "┤", "v": "┴", "w": "┬",
    "n": "┼", "q": "─", "x": "│", "a": "▒", "0": "█", "o": "⎺", "s": "⎽", "~": "·",
    "f": "°", "g": "±", "`": "◆", "+": "→", ",": "←", "-": "↑", ".": "↓", "y": "≤",
    "z": "≥", "{": "π", "}": "£",
}  # fmt: skip

# The stand-ins without UTF-8 for what the UTF-8 screen shows: the half
# blocks as the top and bottom scan lines, the letters plain.
STAND_INS = {"▀": "⎺", "▄": "⎽", "ó": "o", "ñ": "n", "á": "a", "ú": "u", "é": "e", "í": "i"}


class Face:
    """A cell: its character, whether it came in the line-drawing set, its
    attributes and its colours (terminal numbers, None for the default)."""

    __slots__ = ("ch", "line", "bold", "underline", "reverse", "fg", "bg")

    def __init__(self, ch=" ", line=False, bold=False, underline=False, reverse=False, fg=None,
                 bg=None):  # fmt: skip
        self.ch, self.line, self.bold, self.underline = ch, line, bold, underline
        self.reverse, self.fg, self.bg = reverse, fg, bg

    def __repr__(self):
        flags = [n for n in ("line", "bold", "underline", "reverse") if getattr(self, n)]
        return f"Face({self.ch!r} fg={self.fg} bg={self.bg} {' '.join(flags)})"


def faces(s):
    """The pane's cells as the terminal draws them, one list per row: the
    character (a letter sent in the line-drawing set as what it stands for),
    whether it came in that set, and its attributes. tmux carries SO across
    row ends in its capture, so the state does too."""
    out = s.tmux("capture-pane", "-p", "-e", "-N", "-t", "e2e").rstrip("\n")
    rows = []
    line = False
    st = Face()  # the attributes and colours in force
    for text in out.split("\n"):
        row = []
        pos = 0
        marks = [(m.start(), m.end(), m.group(1)) for m in h.SGR.finditer(text)]
        marks.append((len(text), len(text), None))
        for start, end, params in marks:
            for ch in text[pos:start]:
                if ch == "\x0e":
                    line = True
                elif ch == "\x0f":
                    line = False
                else:
                    row.append(Face(DEC.get(ch, ch) if line else ch, line, st.bold, st.underline,
                                    st.reverse, st.fg, st.bg))  # fmt: skip
            pos = end
            if params is None:
                continue
            ps = [int(p) if p else 0 for p in params.replace(":", ";").split(";")]
            i = 0
            while i < len(ps):
                p = ps[i]
                if p == 0:
                    st = Face()
                elif p in (1, 4, 7, 22, 24, 27):
                    name = {1: "bold", 4: "underline", 7: "reverse"}[p % 20]
                    setattr(st, name, p < 20)
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    st.fg = p - 30 if p < 90 else p - 90 + 8
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    st.bg = p - 40 if p < 100 else p - 100 + 8
                elif p == 39:
                    st.fg = None
                elif p == 49:
                    st.bg = None
                elif p in (38, 48) and i + 2 < len(ps) and ps[i + 1] == 5:
                    setattr(st, "fg" if p == 38 else "bg", ps[i + 2])
                    i += 2
                i += 1
        rows.append(row)
    return rows


def drawn(s):
    """The pane's rows as text, as the terminal draws them."""
    return ["".join(f.ch for f in row) for row in faces(s)]


def face(s, col, row):
    """The face at column and row counted from 1 (a plain blank beyond the
    end of what tmux gives)."""
    rows = faces(s)
    cells = rows[row - 1] if row - 1 < len(rows) else []
    return cells[col - 1] if col - 1 < len(cells) else Face()


class Recorded(h.Session):
    """A session that records every byte the program writes to the terminal.
    The program starts only once the recording has."""

    def __init__(self, binary, **kw):
        binary = os.path.abspath(binary)
        command = "sh -c 'read _ && exec \"$0\"' " + shlex.quote(binary)
        super().__init__(binary, command=command, **kw)
        self.output_file = os.path.join(self.ctldir, "output")
        self.tmux("pipe-pane", "-t", "e2e", "-o", "cat > " + shlex.quote(self.output_file))
        h.wait_until(lambda: os.path.exists(self.output_file), "the recording to start")
        self.send_keys("Enter")

    def output(self):
        with open(self.output_file, "rb") as f:
            return f.read()

    def wait_output(self, data):
        return h.wait_until(lambda: data in self.output() and self.output(), repr(data),
                            describe=self.describe)  # fmt: skip


def menu_in(binary, env):
    with h.Session(binary, env=env) as s:
        h.to_menu(s)
        return drawn(s)


def without_utf8_frames_come_in_the_line_drawing_set(binary):
    with Recorded(binary, env=C_LOCALE) as s:
        h.to_menu(s)
        rows = drawn(s)
        assert rows[6][26:53] == "┌" + "─" * 25 + "┐", s.describe()
        assert rows[7][26] == "│" and rows[7][52] == "│", s.describe()
        assert rows[19][26:53] == "└" + "─" * 25 + "┘", s.describe()
        # A button: its shadow's half blocks as scan lines, the hot letter plain.
        assert rows[17][26:53] == "│   SALIR al DOS        ⎺ │", rows[17]
        assert rows[18][29:51] == "⎽" * 22, rows[18]
        assert "█" in rows[1] and "⎺" in rows[1], rows[1]  # the banner
        cells = faces(s)
        assert cells[6][26].line and cells[6][27].line and not cells[17][30].line
        assert "Gestion de Socios" in s.text() and "SALIR al DOS" in s.text(), s.describe()

        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()
        s.wait_for(h.PROMPT)
        # The last screen, printed again on the normal screen, still draws the
        # frame in the line-drawing set; the prompt comes below it.
        rows = drawn(s)
        top = next(i for i, r in enumerate(rows) if "┌───" in r)
        assert rows[top][26:53] == "┌" + "─" * 25 + "┐", rows
        assert "│   SALIR al DOS        ⎺ │" in rows[top + 11], rows
        assert s.pane("#{alternate_on}") == "0"
        assert s.row_of(h.PROMPT) > top + 14, s.describe()
        data = s.wait_output(h.PROMPT.encode())
        assert max(data) < 0x80, [hex(b) for b in data if b >= 0x80][:10]
        assert b"\x0e" in data  # tmux-256color's smacs
        assert s.stderr() == "", s.stderr()


def without_utf8_the_layout_is_cell_exact(binary):
    utf8 = menu_in(binary, None)
    ascii_ = menu_in(binary, C_LOCALE)
    assert len(utf8) == len(ascii_) == 25
    for y, (a, b) in enumerate(zip(utf8, ascii_)):
        assert len(a) == len(b) == 80, (y, a, b)
        for x, (ca, cb) in enumerate(zip(a, b)):
            where = f"row {y + 1} column {x + 1}"
            assert cb == STAND_INS.get(ca, ca), f"{where}: {ca!r} drawn as {cb!r}"


def without_utf8_letters_are_plain(binary):
    with h.Session(binary, env=C_LOCALE) as s:
        s.wait_for("Transaccion en curso")  # the working year: "Transacción", "Año"
        h.wait_until(lambda: "Ano:" in s.text(), "the year", describe=s.describe)
        rows = drawn(s)
        assert rows[4][20:63] == "┌" + "─" * 41 + "┐", rows[4]
        assert rows[5][20:63] == "│           Transaccion en curso          │", rows[5]
        assert rows[8][20:63] == "│" + " " * 19 + "·-·" + " " * 19 + "│", rows[8]
        assert rows[9][20:34] == "│        Ano: ", rows[9]
        h.to_menu(s)
        s.send_keys("l")
        s.wait_for("Ctrl-F buscar")
        rows = drawn(s)
        assert rows[3].startswith("│  Articulo ") and "│ Ubicacion │" in rows[3], rows[3]
        assert rows[2][0] == "┌" and rows[2][43] == "┬" and rows[4][43] == "┼", rows[2:5]
        assert rows[23][0] == "└" and rows[23][79] == "┘", rows[23]
        assert "busqueda" in rows[24] and "·" in rows[24], rows[24]
        # Typed letters are kept as they are, and shown plain.
        s.send_text("Ñandú")
        s.send_keys("Enter")
        h.wait_until(lambda: drawn(s)[5][1:43] == "Nandu".rjust(42), "the name typed",
                     describe=s.describe)  # fmt: skip
        s.send_keys("C-f")
        s.wait_for("Comando: Buscar")
        assert "Ubicacion:" in s.text(), s.describe()
        assert all(ord(c) < 0x80 for c in s.text()), s.describe()
        s.send_keys("M-c")
        s.wait_gone("Comando: Buscar")
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.click(40, 18)  # the mouse works as well
        assert s.exit_status() == 0, s.describe()
        assert "Ñandú".encode("cp437") in s.read_file("Articulo.dbf")


def vt100_menu_works_with_reverse_buttons(binary):
    if not h.has_terminfo("vt100"):
        h.skip("no terminfo entry for vt100")
    with h.Session(binary, env={"TERM": "vt100"}) as s:
        h.to_menu(s)
        cells = faces(s)
        assert all(f.fg is None and f.bg is None for row in cells for f in row), "colours"
        row = s.screen()[17]
        col = row.index("SALIR") + 1
        plain, hot = face(s, col, 18), face(s, col + 1, 18)
        assert plain.ch == "S" and plain.reverse and not plain.underline, plain
        assert hot.ch == "A" and hot.reverse and hot.underline, hot
        edge = face(s, 29, 18)  # the button's first blank
        assert edge.ch == " " and edge.reverse, edge
        frame = face(s, 27, 7)
        assert frame.ch == "┌" and not frame.reverse and frame.bold, frame
        outside = face(s, 60, 18)
        assert not outside.reverse and not outside.underline, outside
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()
        assert "SALIR al DOS" in "\n".join(s.wait_for(h.PROMPT)), s.describe()
        assert s.stderr() == "", s.stderr()


def vt100_table_cursor_and_fields_are_reverse(binary):
    if not h.has_terminfo("vt100"):
        h.skip("no terminfo entry for vt100")
    with h.Session(binary, env={"TERM": "vt100", **C_LOCALE}) as s:
        h.to_menu(s)
        s.send_keys("l")
        s.wait_for("Ctrl-F buscar")
        h.wait_until(lambda: face(s, 2, 6).reverse, "the cursor cell", describe=s.describe)
        cursor = faces(s)[5]
        assert all(f.reverse for f in cursor[1:43]), cursor[1:43]
        assert not cursor[0].reverse and cursor[0].ch == "│" and cursor[0].line, cursor[0]
        assert not any(f.reverse for f in faces(s)[6][1:43]), "the row below the cursor"
        assert not face(s, 50, 6).reverse  # the other cells of the cursor's row
        assert face(s, 2, 1).ch == "M" and face(s, 2, 1).reverse and face(s, 2, 1).underline

        s.send_keys("C-f")
        s.wait_for("Comando: Buscar")
        row = s.screen().index(next(r for r in s.screen() if "Articulo:" in r))
        col = s.screen()[row].index("Articulo:") + len("Articulo:") + 1
        field = faces(s)[row][col : col + 15]
        assert all(f.reverse and f.ch == " " for f in field), field
        label = faces(s)[row][col - 3]
        assert label.ch == "o" and not label.reverse, label
        s.send_keys("M-c")
        s.wait_gone("Comando: Buscar")
        s.send_keys("M-m")
        s.wait_for("SALIR al DOS")
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def without_utf8_waiting_stays_idle(binary):
    with h.Session(binary, env={"TERM": "vt100", **C_LOCALE}) as s:
        h.to_menu(s)
        pid = s.pid()
        h.wait_until(lambda: h.is_sleeping(pid), "the program to wait")
        counts = []
        keys = {"z": b"z", "ñ": "ñ".encode(), "Latin-1 ñ": b"\xf1", "cut ñ": b"\xc3",
                "Up": b"\x1bOA"}  # fmt: skip
        for name, data in keys.items():
            before = h.io_counters(pid)
            s.send_bytes(data)
            after = h.settle(pid, before, nbytes=len(data))
            counts.append((name, after["wchar"] - before["wchar"]))
            assert "SALIR al DOS" in s.text() and s.running(), s.describe()
        print("      bytes written per no-op key: " + ", ".join(f"{k} {n}" for k, n in counts))
        assert all(n <= 16 for _, n in counts), counts
        used0, woke0, t0 = h.cpu_seconds(pid), h.wakeups(pid), time.monotonic()
        time.sleep(3.0)  # the measuring window, not a synchronisation
        used1, woke1, t1 = h.cpu_seconds(pid), h.wakeups(pid), time.monotonic()
        share = (used1 - used0) / (t1 - t0) * 100
        print(f"      idle: {share:.4f} % CPU, {woke1 - woke0} wake-ups")
        assert share < 1.0 and woke1 - woke0 <= 5, (share, woke1 - woke0)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def every_terminal_type_shows_and_ends_the_menu(binary):
    for term in present_terms():
        for env in ({"TERM": term}, {"TERM": term, **C_LOCALE}):
            with h.Session(binary, env=env) as s:
                h.to_menu(s)
                rows = drawn(s)
                assert rows[6][26:53] == "┌" + "─" * 25 + "┐", (env, s.describe())
                assert rows[18][26:53] == "│  " + ("▄" * 22 if len(env) == 1 else "⎽" * 22) + " │"
                col = rows[17].index("SALIR") + 1
                hot, plain = face(s, col + 1, 18), face(s, col, 18)
                if term == "vt100":
                    assert hot.underline and hot.reverse and plain.reverse, (env, hot, plain)
                else:
                    assert h.pc_color(hot.fg) == 4 and h.pc_color(hot.bg) == 3, (env, hot)
                    assert h.pc_color(plain.fg) == 0 and h.pc_color(plain.bg) == 3, (env, plain)
                s.send_keys("a")
                assert s.exit_status() == 0, (env, s.describe())
                assert "SALIR al DOS" in "\n".join(s.wait_for(h.PROMPT)), (env, s.describe())
                assert s.stderr() == "", (env, s.stderr())
    skip_missing_terms()


def every_terminal_type_shows_the_cursor_in_a_field_only(binary):
    for term in present_terms():
        # A terminal that cannot hide its cursor (vt100) shows it throughout.
        hidden = "0" if has_cap(term, "civis") else "1"
        with h.Session(binary, env={"TERM": term}) as s:
            def cursor(want, row=None):
                def seen():
                    flag, y = s.pane("#{cursor_flag} #{cursor_y}").split()
                    return flag == want and (row is None or int(y) == row)
                h.wait_until(seen, f"{term}: cursor_flag {want} on row {row}", describe=s.describe)

            s.wait_for("Año:")
            cursor("1", s.row_of("Año:") - 1)  # the working year's field
            h.to_menu(s)
            cursor(hidden)
            s.send_keys("l")
            s.wait_for("Ctrl-F buscar")
            cursor(hidden)
            s.send_keys("C-f")
            s.wait_for("Comando: Buscar")
            cursor(hidden)
            s.send_keys("Enter")  # opens the article's field
            cursor("1", s.row_of("Articulo:") - 1)
            before = h.io_counters(s.pid())
            s.send_keys("Escape")  # and closes it
            h.settle(s.pid(), before)  # read (where the cursor stays, nothing else shows it)
            cursor(hidden)
            s.send_keys("M-c")
            s.wait_gone("Comando: Buscar")
            s.send_keys("M-m")
            s.wait_for("SALIR al DOS")
            cursor(hidden)
            s.send_keys("a")
            assert s.exit_status() == 0, (term, s.describe())
    skip_missing_terms()


if __name__ == "__main__":
    h.main([without_utf8_frames_come_in_the_line_drawing_set, without_utf8_the_layout_is_cell_exact,
            without_utf8_letters_are_plain, vt100_menu_works_with_reverse_buttons,
            vt100_table_cursor_and_fields_are_reverse, without_utf8_waiting_stays_idle,
            every_terminal_type_shows_and_ends_the_menu,
            every_terminal_type_shows_the_cursor_in_a_field_only])  # fmt: skip
