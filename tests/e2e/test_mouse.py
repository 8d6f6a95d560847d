"""The mouse in a real terminal: a click on a menu entry's face selects it;
clicks elsewhere do nothing."""

import tmuxharness as h


def click_on_salir_ends_the_program(binary):
    # Entry 4's face spans columns 29 to 50 on row 18; both ends hit it.
    for col in (29, 40, 50):
        with h.Session(binary) as s:
            h.to_menu(s)
            s.click(col, 18)
            assert s.exit_status() == 0, s.describe()
            assert "SALIR al DOS" in s.text(), s.describe()


def right_button_selects_too(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        s.click(35, 18, button=2)
        assert s.exit_status() == 0, s.describe()


def a_click_read_in_one_piece_selects(binary):
    # Press and release in one write, as a slow link or a busy machine
    # delivers a quick click: the press is not lost behind its release.
    for button in (0, 2):
        with h.Session(binary) as s:
            h.to_menu(s)
            press = b"\x1b[M" + bytes([32 + button, 33 + 39, 33 + 17])
            s.send_bytes(press + b"\x1b[M" + bytes([32 + 3, 33 + 39, 33 + 17]))
            assert s.exit_status() == 0, s.describe()


def pressed_button_shows_until_release(binary):
    with h.Session(binary) as s:
        rows = h.to_menu(s)
        assert rows[17][28:32] == "  SA", s.describe()
        s.mouse(0, 39, 17)  # press only
        # Shown pressed: one cell right and one row down, black where it stood.
        rows = s.wait_for("   SALIR al DOS")
        assert s.row_of("SALIR al DOS") == 19, s.describe()
        s.mouse(3, 39, 17)
        assert s.exit_status() == 0, s.describe()


def clicks_off_the_faces_choose_nothing(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        pid = s.pid()
        # The shadow column, the shadow row, the frame, and outside all.
        for col, row in ((51, 18), (40, 19), (27, 18), (5, 24), (28, 18)):
            before = h.io_counters(pid)
            s.click(col, row)
            h.settle(pid, before, nbytes=12)  # two reports of six bytes
            assert s.running() and "SALIR al DOS" in s.text(), (col, row, s.describe())
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([
        click_on_salir_ends_the_program,
        right_button_selects_too,
        a_click_read_in_one_piece_selects,
        pressed_button_shows_until_release,
        clicks_off_the_faces_choose_nothing,
    ])  # fmt: skip
