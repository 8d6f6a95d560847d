"""Runs the real program in a tmux server of its own and looks at its screen.

Each Session starts a private tmux server (its own socket, no configuration
file), so the tests need no terminal and no standard input. The program runs
in an empty temporary folder under `sh`, which records its exit status and
then prints a stand-in prompt, so that what the program leaves on the
terminal can be checked. Every wait polls with a deadline; none sleeps a
fixed time to synchronise.
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

DEADLINE = 30.0  # seconds; generous, CI may be slow
POLL = 0.05
PROMPT = "PROMPT$ "

# ANSI colour number -> PC colour number (the PC has blue at 1, red at 4).
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def pc_color(ansi):
    """The PC colour (0..15) of a terminal colour 0..15, None for others."""
    if ansi is None or ansi < 0 or ansi > 15:
        return None
    return ANSI_TO_PC[ansi & 7] + (ansi & 8)


def utf8_locale():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    for want in ("C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"):
        if want in out:
            return want
    return "C.UTF-8"


def has_terminfo(term):
    try:
        return subprocess.run(["infocmp", term], capture_output=True).returncode == 0
    except FileNotFoundError:  # no infocmp: look for the compiled entry
        dirs = ["/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"]
        return any(os.path.exists(os.path.join(d, term[0], term)) for d in dirs)


def terminal_type():
    for term in ("tmux-256color", "screen-256color"):
        if has_terminfo(term):
            return term
    return "screen"


def wait_until(predicate, what, timeout=DEADLINE, describe=None):
    """Polls predicate() until it returns a true value, which is returned."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            detail = describe() if describe else ""
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}\n{detail}")
        time.sleep(POLL)


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Cell:
    __slots__ = ("ch", "fg", "bg", "bold", "reverse")

    def __init__(self, ch, fg, bg, bold, reverse):
        self.ch, self.fg, self.bg, self.bold, self.reverse = ch, fg, bg, bold, reverse

    def __repr__(self):
        return f"Cell({self.ch!r}, fg={self.fg}, bg={self.bg}, bold={self.bold})"


def parse_cells(text):
    """Rows of Cells from `capture-pane -e` output. Colours are terminal
    numbers (0..255) or None for the default."""
    rows = []
    fg = bg = None
    bold = reverse = False
    for line in text.split("\n"):
        row = []
        pos = 0
        for m in SGR.finditer(line):
            for ch in line[pos : m.start()]:
                row.append(Cell(ch, fg, bg, bold, reverse))
            pos = m.end()
            params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg = bg = None
                    bold = reverse = False
                elif p == 1:
                    bold = True
                elif p == 22:
                    bold = False
                elif p == 7:
                    reverse = True
                elif p == 27:
                    reverse = False
                elif 30 <= p <= 37:
                    fg = p - 30
                elif 90 <= p <= 97:
                    fg = p - 90 + 8
                elif p == 39:
                    fg = None
                elif 40 <= p <= 47:
                    bg = p - 40
                elif 100 <= p <= 107:
                    bg = p - 100 + 8
                elif p == 49:
                    bg = None
                elif p in (38, 48) and i + 1 < len(params):
                    if params[i + 1] == 5 and i + 2 < len(params):
                        if p == 38:
                            fg = params[i + 2]
                        else:
                            bg = params[i + 2]
                        i += 2
                    elif params[i + 1] == 2:
                        i += 4  # direct colour: not used by the program
                i += 1
        for ch in line[pos:]:
            row.append(Cell(ch, fg, bg, bold, reverse))
        rows.append(row)
    return rows


class Session:
    """The program running in a private tmux server."""

    def __init__(self, binary, cols=80, rows=25, env=None, command=None):
        self.binary = os.path.abspath(binary)
        self.socket = f"torvenia-e2e-{os.getpid()}-{uuid.uuid4().hex[:10]}"
        self.workdir = tempfile.mkdtemp(prefix="torvenia-e2e-work-")
        self.ctldir = tempfile.mkdtemp(prefix="torvenia-e2e-ctl-")
        self.status_file = os.path.join(self.ctldir, "status")
        self.stderr_file = os.path.join(self.ctldir, "stderr")
        locale = utf8_locale()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env.update(LANG=locale, LC_ALL=locale)
        self.env.pop("LINES", None)
        self.env.pop("COLUMNS", None)
        self.term = terminal_type()
        prefix = " ".join(f"{k}={shlex.quote(v)}" for k, v in (env or {}).items())
        program = command or shlex.quote(self.binary)
        if prefix:
            program = f"env {prefix} {program}"
        # The shell outlives the program on a hang-up (a trapped signal waits
        # for the foreground command): were it to die first, the program's
        # group would be orphaned and sent SIGCONT while it may be stopped by
        # a tracer of its own (LeakSanitizer's), which then never ends.
        script = (
            "trap 'exit 129' HUP; "
            f"{program} 2>{shlex.quote(self.stderr_file)}; "
            f"echo $? > {shlex.quote(self.status_file)}.tmp; "
            f"mv {shlex.quote(self.status_file)}.tmp {shlex.quote(self.status_file)}; "
            f"printf %s {shlex.quote(PROMPT)}; exec sleep 1000000"
        )
        self.socket_path = None
        try:
            self.tmux(
                "start-server", ";",
                "set", "-g", "default-terminal", self.term, ";",
                "set", "-g", "status", "off", ";",
                "set", "-g", "escape-time", "0", ";",
                "new-session", "-d", "-s", "e2e", "-x", str(cols), "-y", str(rows),
                "-c", self.workdir, "sh -c " + shlex.quote(script),
            )  # fmt: skip
            self.socket_path = self.tmux("display-message", "-p", "#{socket_path}").strip()
        except Exception:
            self.close()
            raise

    # ---- tmux
    def tmux(self, *args, check=True):
        r = subprocess.run(
            ["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
            env=self.env, capture_output=True, text=True, timeout=DEADLINE,
        )  # fmt: skip
        if check and r.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

    def close(self):
        # What still runs in the pane is killed outright, then the server:
        # nothing the test started outlives it.
        pids = self.pane_processes() if self.socket_path else []
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        subprocess.run(
            ["tmux", "-L", self.socket, "-f", "/dev/null", "kill-server"],
            env=self.env, capture_output=True, timeout=DEADLINE,
        )  # fmt: skip
        for pid in pids:
            wait_until(lambda: not alive(pid), f"process {pid} to end")
        if self.socket_path:  # tmux leaves its socket behind
            try:
                os.unlink(self.socket_path)
            except OSError:
                pass
        shutil.rmtree(self.workdir, ignore_errors=True)
        shutil.rmtree(self.ctldir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- the screen
    def screen(self):
        """The pane's text, one string per row."""
        return self.tmux("capture-pane", "-p", "-N", "-t", "e2e").split("\n")[:-1]

    def text(self):
        return "\n".join(self.screen())

    def cells(self):
        """The pane's cells with their colours."""
        out = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "e2e")
        return parse_cells(out.rstrip("\n"))

    def cell(self, col, row):
        """The cell at column and row counted from 1, as the program counts."""
        rows = self.cells()
        line = rows[row - 1] if row - 1 < len(rows) else []
        return line[col - 1] if col - 1 < len(line) else Cell(" ", None, None, False, False)

    def pane(self, fmt):
        return self.tmux("display-message", "-p", "-t", "e2e", fmt).strip()

    def describe(self):
        return "---- screen ----\n" + self.text() + "\n----------------"

    def wait_for(self, text, timeout=DEADLINE):
        """Waits until text shows on the screen; returns the screen rows."""
        def seen():
            rows = self.screen()
            return rows if text in "\n".join(rows) else None

        return wait_until(seen, repr(text), timeout, self.describe)

    def wait_gone(self, text, timeout=DEADLINE):
        return wait_until(lambda: text not in self.text(), f"{text!r} to go", timeout, self.describe)

    def row_of(self, text):
        """The row (from 1) where text shows, or None."""
        for i, line in enumerate(self.screen()):
            if text in line:
                return i + 1
        return None

    # ---- input
    def send_keys(self, *keys):
        self.tmux("send-keys", "-t", "e2e", *keys)

    def send_text(self, s):
        self.tmux("send-keys", "-t", "e2e", "-l", s)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "e2e", "-H", *[f"{b:02x}" for b in data])

    def mouse(self, button, col0, row0):
        """An X10 mouse report: button 0 left, 2 right, 3 release; cells from 0."""
        self.send_bytes(b"\x1b[M" + bytes([32 + button, 33 + col0, 33 + row0]))

    def click(self, col, row, button=0):
        """Press and release at column and row counted from 1."""
        self.mouse(button, col - 1, row - 1)
        self.mouse(3, col - 1, row - 1)

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "e2e", "-x", str(cols), "-y", str(rows))

    # ---- the process
    def exit_status(self, timeout=DEADLINE):
        def read():
            try:
                with open(self.status_file) as f:
                    return f.read().strip() or None
            except FileNotFoundError:
                return None

        return int(wait_until(read, "the program to end", timeout, self.describe_processes))

    def pane_processes(self):
        """The pane's shell and every process under it; none once the pane
        or its server is gone."""
        try:
            return descendants(int(self.pane("#{pane_pid}")))
        except (RuntimeError, ValueError, subprocess.TimeoutExpired):
            return []

    def describe_processes(self):
        """The screen, and what each process in the pane is doing."""
        out = [self.describe()]
        for pid in self.pane_processes():
            info = []
            for name in ("stat", "wchan", "syscall", "io", "stack"):
                try:
                    with open(f"/proc/{pid}/{name}") as f:
                        info.append(f"{name}: {f.read().strip()}")
                except OSError as e:
                    info.append(f"{name}: ({e.strerror})")
            out.append(f"process {pid}\n  " + "\n  ".join(info))
        return "\n".join(out)

    def stderr(self):
        try:
            with open(self.stderr_file, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def pid(self, timeout=DEADLINE):
        """The program's process id (a child of the pane's shell)."""
        shell = int(self.pane("#{pane_pid}"))
        name = os.path.basename(self.binary)[:15]

        def find():
            for pid, ppid, comm in processes():
                if ppid == shell and comm == name:
                    return pid
            return None

        return wait_until(find, "the program's process", timeout, self.describe)

    def running(self):
        """The program has not ended."""
        return not os.path.exists(self.status_file)

    def files(self):
        """The names in the program's working folder."""
        return sorted(os.listdir(self.workdir))

    def read_file(self, name):
        with open(os.path.join(self.workdir, name), "rb") as f:
            return f.read()


def processes():
    """(pid, parent's pid, command name) of every process, read from /proc."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1 : stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2 :].split()[1])
        yield int(entry), ppid, comm


def descendants(pid):
    """pid and every process under it."""
    tree = {}
    for p, ppid, _ in processes():
        tree.setdefault(ppid, []).append(p)
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(tree.get(p, []))
    return found


def alive(pid):
    """The process exists and has not ended (a zombie has ended)."""
    try:
        return proc_stat(pid)[0] not in "ZX"
    except OSError:
        return False


def proc_stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2 :].split()  # fields from the state on


def cpu_seconds(pid):
    """CPU time used by the process so far (user + system)."""
    try:  # nanoseconds on the CPU, where the kernel keeps them
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        fields = proc_stat(pid)
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def io_counters(pid):
    """/proc/<pid>/io as a dict (rchar, wchar, syscr, syscw, ...)."""
    out = {}
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            k, v = line.split(":")
            out[k.strip()] = int(v)
    return out


def wakeups(pid):
    """Context switches of the process so far: each wake-up from a wait
    counts one."""
    n = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                n += int(line.split()[1])
    return n


def waiting_for_input(pid):
    """Blocked in the back-end's wait for input: poll on two descriptors
    with no time limit (the 150 ms and beep delays poll on one, timed; a
    write the terminal is slow to take sleeps elsewhere)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return False
    if len(fields) < 4:
        return False
    nr, nfds, timeout = fields[0], int(fields[2], 16), fields[3]
    if nr == "7":  # poll
        return nfds == 2 and int(timeout, 16) in (0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF)
    if nr == "271":  # ppoll: no timespec
        return nfds == 2 and int(timeout, 16) == 0
    return False


def is_sleeping(pid):
    return proc_stat(pid)[0] == "S"


def settle(pid, before, nbytes=1, timeout=DEADLINE):
    """Waits until the program has read nbytes more than the io_counters()
    `before` show and waits for input again; returns the counters then."""
    def done():
        try:
            now = io_counters(pid)
            state = proc_stat(pid)[0]
        except OSError:
            raise AssertionError("the program ended") from None
        if state in "ZX":
            raise AssertionError("the program ended")
        if now["rchar"] < before["rchar"] + nbytes or not waiting_for_input(pid):
            return None
        return io_counters(pid)  # what it wrote before it waited

    return wait_until(done, "the program to take the input", timeout)


def to_menu(s, timeout=DEADLINE):
    """Waits for the main menu, confirming the working year (and closing the
    notice about a new year) when the start-up asks for them."""
    def where():
        t = s.text()
        if "SALIR al DOS" in t:
            return "menu"
        if "Transacci" in t and "o:" in t:
            return "year"
        if "ATENCION" in t:
            return "notice"
        return None

    end = time.monotonic() + timeout
    while True:
        state = wait_until(where, "the main menu", max(0.1, end - time.monotonic()), s.describe)
        if state == "menu":
            return s.screen()
        s.send_keys("Enter")
        wait_until(lambda: where() != state, f"the {state} box to close",
                   max(0.1, end - time.monotonic()), s.describe)  # fmt: skip


SKIP_CODE = 77  # the e2e tests' SKIP_RETURN_CODE in CTest


class Skipped(Exception):
    """A case that cannot run here; raised by skip()."""


def skip(why):
    raise Skipped(why)


def main(tests):
    """Runs the test functions given, each with the binary's path; exits
    1 when one fails, else SKIP_CODE when one could not run, else 0."""
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} path/to/torvenia", file=sys.stderr)
        sys.exit(2)
    binary = sys.argv[1]
    failed = skipped = 0
    for test in tests:
        start = time.monotonic()
        try:
            test(binary)
            print(f"ok    {test.__name__} ({time.monotonic() - start:.1f} s)")
        except Skipped as e:
            skipped += 1
            print(f"skip  {test.__name__}: {e}")
        except Exception as e:  # report and go on with the next test
            failed += 1
            print(f"FAIL  {test.__name__}: {type(e).__name__}: {e}")
    sys.exit(1 if failed else SKIP_CODE if skipped else 0)
