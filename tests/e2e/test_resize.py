"""A window too small for 80 x 25 shows a notice and waits; growing it back
redraws the whole menu, at the top left of a larger window."""

import tmuxharness as h

NOTICE = "demasiado pequeña"


def shrinking_shows_the_notice_and_growing_redraws(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        pid = s.pid()
        s.resize(70, 20)
        rows = s.wait_for(NOTICE)
        text = "\n".join(rows)
        assert "80 × 25" in text and "70 × 20" in text, s.describe()
        assert "SALIR" not in text and "┌" not in text, s.describe()  # nothing garbled left over
        assert all(len(r.rstrip()) <= 70 for r in rows), s.describe()

        # A key typed at the notice is dropped: `a` does not end the program.
        before = h.io_counters(pid)
        s.send_keys("a")
        h.settle(pid, before)
        assert s.running() and NOTICE in s.text(), s.describe()

        s.resize(79, 25)  # still one column short
        s.wait_for("79 × 25")

        s.resize(80, 25)
        rows = s.wait_for("SALIR al DOS")
        assert NOTICE not in "\n".join(rows), s.describe()
        assert rows[6][26:53] == "┌" + "─" * 25 + "┐", s.describe()
        assert s.row_of("Gestion de Socios") == 9, s.describe()

        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def a_larger_window_shows_the_screen_at_the_top_left(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.resize(100, 30)
        h.wait_until(lambda: s.pane("#{pane_width}x#{pane_height}") == "100x30", "the resize")
        rows = s.wait_for("SALIR al DOS")
        assert rows[6][26:53] == "┌" + "─" * 25 + "┐", s.describe()
        assert s.row_of("SALIR al DOS") == 18, s.describe()
        assert all(r[80:].strip() == "" for r in rows), s.describe()
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def shrinking_and_growing_again_and_again_ends_on_the_menu(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        for cols, rows in ((60, 15), (81, 24), (30, 40), (120, 50), (80, 25)):
            s.resize(cols, rows)
        rows = s.wait_for("SALIR al DOS")
        h.wait_until(lambda: NOTICE not in s.text() and "┌" in s.text(), "the menu redrawn",
                     describe=s.describe)  # fmt: skip
        assert s.screen()[6][26:53] == "┌" + "─" * 25 + "┐", s.describe()
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([
        shrinking_shows_the_notice_and_growing_redraws,
        a_larger_window_shows_the_screen_at_the_top_left,
        shrinking_and_growing_again_and_again_ends_on_the_menu,
    ])  # fmt: skip
