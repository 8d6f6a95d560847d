"""Every way out gives the terminal back with the last screen visible; no
terminal means one line on stderr and status 1 with no file touched."""

import os
import signal
import subprocess
import tempfile

import tmuxharness as h


def restored(s):
    return s.pane("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}") == "0 1 0 0"


def signals_end_it_with_the_terminal_restored(binary):
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        with h.Session(binary) as s:
            h.to_menu(s)
            os.kill(s.pid(), sig)
            assert s.exit_status() == 128 + sig, (sig, s.describe())
            rows = s.wait_for(h.PROMPT)
            assert "SALIR al DOS" in "\n".join(rows), s.describe()
            assert restored(s), (sig, s.pane("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"))


def ctrl_c_is_a_key_not_an_interrupt(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        pid = s.pid()
        before = h.io_counters(pid)
        s.send_keys("C-c")
        h.settle(pid, before)
        assert s.running(), s.describe()
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def without_a_terminal_it_says_so_and_touches_nothing(binary):
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run([os.path.abspath(binary)], cwd=d, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=h.DEADLINE)  # fmt: skip
        assert r.returncode == 1, r
        assert r.stdout == b"", r.stdout
        lines = r.stderr.decode().splitlines()
        assert len(lines) == 1 and "terminal" in lines[0], r.stderr
        assert os.listdir(d) == []


def an_unknown_terminal_type_is_refused(binary):
    with h.Session(binary, env={"TERM": "no-such-terminal-xyz"}) as s:
        assert s.exit_status() == 1, s.describe()
        lines = s.stderr().splitlines()
        assert len(lines) == 1 and "no-such-terminal-xyz" in lines[0], s.stderr()
        assert s.files() == [], s.files()
        assert restored(s)


if __name__ == "__main__":
    h.main([
        signals_end_it_with_the_terminal_restored,
        ctrl_c_is_a_key_not_an_interrupt,
        without_a_terminal_it_says_so_and_touches_nothing,
        an_unknown_terminal_type_is_refused,
    ])  # fmt: skip
