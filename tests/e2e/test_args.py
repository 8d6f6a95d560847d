"""Arguments: --help and --version print and exit 0 without taking over the
terminal; anything else is a usage error with status 2 and no file touched."""

import os
import re
import shlex
import subprocess
import tempfile

import tmuxharness as h


def run(binary, *args):
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run([os.path.abspath(binary), *args], cwd=d, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=h.DEADLINE)  # fmt: skip
        return r, os.listdir(d)


def help_and_version_need_no_terminal(binary):
    r, files = run(binary, "--help")
    assert r.returncode == 0, r
    out = r.stdout.decode()
    assert out.startswith("uso: torvenia [--help | --version]\n"), out
    assert "Socios.NNN" in out and "torvenia(1)" in out, out
    assert r.stderr == b"" and files == [], (r.stderr, files)

    r, files = run(binary, "--version")
    assert r.returncode == 0, r
    assert re.fullmatch(r"torvenia \d+\.\d+\.\d+\n", r.stdout.decode()), r.stdout
    assert r.stderr == b"" and files == [], (r.stderr, files)


def other_arguments_are_a_usage_error(binary):
    for args in (["-h"], ["--ayuda"], ["datos"], ["--help", "--version"], ["--version", "x"], [""]):
        r, files = run(binary, *args)
        assert r.returncode == 2, (args, r)
        assert r.stdout == b"", (args, r.stdout)
        err = r.stderr.decode()
        assert err.endswith("uso: torvenia [--help | --version]\n"), (args, err)
        assert len(err.splitlines()) == 2, (args, err)
        assert files == [], (args, files)


def help_in_a_terminal_leaves_it_as_it_was(binary):
    command = shlex.quote(os.path.abspath(binary)) + " --help"
    with h.Session(binary, command=command) as s:
        assert s.exit_status() == 0, s.describe()
        rows = s.wait_for(h.PROMPT)
        text = "\n".join(rows)
        assert "uso: torvenia" in text and "--version" in text, s.describe()
        assert s.pane("#{alternate_on} #{mouse_any_flag}") == "0 0", s.describe()
        assert s.files() == [], s.files()


def no_argument_still_runs_the_program(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([
        help_and_version_need_no_terminal,
        other_arguments_are_a_usage_error,
        help_in_a_terminal_leaves_it_as_it_was,
        no_argument_still_runs_the_program,
    ])  # fmt: skip
