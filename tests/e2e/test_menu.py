"""The main menu in a real terminal: it appears, it ends on `a` with status 0
and stays on screen, and its colours are right."""

import test_terminales as terminales
import tmuxharness as h


def menu_appears(binary):
    with h.Session(binary) as s:
        rows = h.to_menu(s)
        text = "\n".join(rows)
        for entry in ("Gestion de Socios", "Listado de Precios", "Gastos internos", "SALIR al DOS"):
            assert entry in text, s.describe()
        assert s.row_of("Gestion de Socios") == 9 and s.row_of("SALIR al DOS") == 18, s.describe()
        assert rows[6][26:53] == "┌" + "─" * 25 + "┐", s.describe()
        assert any(c in rows[1] + rows[2] + rows[3] for c in "▄█▀"), s.describe()
        assert "&" not in text, s.describe()
        assert s.pane("#{alternate_on}") == "1"


def ends_with_a_leaving_the_menu_visible(binary):
    for key in ("a", "A"):
        with h.Session(binary) as s:
            h.to_menu(s)
            s.send_keys(key)
            assert s.exit_status() == 0, s.describe()
            rows = s.wait_for(h.PROMPT)
            text = "\n".join(rows)
            assert "SALIR al DOS" in text and "┌" in text, s.describe()
            # The prompt comes below the menu, on the terminal's normal screen,
            # with the cursor shown and the mouse and keypad modes off.
            assert s.row_of(h.PROMPT) > s.row_of("└"), s.describe()
            assert s.pane("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}") == "0 1 0 0"
            assert s.stderr() == "", s.stderr()


def colours_are_the_pc_colours(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        col = s.screen()[17].index("SALIR") + 1  # the S before the hot A
        hot = s.cell(col + 1, 18)
        assert hot.ch == "A" and h.pc_color(hot.fg) == 4 and h.pc_color(hot.bg) == 3, hot
        plain = s.cell(col, 18)
        assert plain.ch == "S" and h.pc_color(plain.fg) == 0 and h.pc_color(plain.bg) == 3, plain
        shadow = s.cell(40, 19)
        assert shadow.ch == "▄" and h.pc_color(shadow.fg) == 0 and h.pc_color(shadow.bg) == 7, shadow
        frame = s.cell(27, 7)
        assert frame.ch == "┌" and h.pc_color(frame.fg) == 15 and h.pc_color(frame.bg) == 0, frame
        # The banner's blocks are white on black.
        banner = [c for row in s.cells()[1:4] for c in row if c.ch in "▄█▀"]
        assert banner and all(h.pc_color(c.fg) == 15 and h.pc_color(c.bg) == 0 for c in banner)


def eight_colour_terminals_show_bright_text_as_bold(binary):
    if not h.has_terminfo("screen"):
        h.skip("no terminfo entry for screen")
    with h.Session(binary, env={"TERM": "screen"}) as s:  # 8 colours, 64 pairs
        h.to_menu(s)
        col = s.screen()[17].index("SALIR") + 1
        hot = s.cell(col + 1, 18)
        assert hot.ch == "A" and h.pc_color(hot.fg) == 4 and h.pc_color(hot.bg) == 3, hot
        assert not hot.bold, hot
        frame = s.cell(27, 7)  # white (15): light grey made bold
        assert frame.ch == "┌" and frame.bold and h.pc_color(frame.fg) == 7, frame
        assert h.pc_color(frame.bg) == 0, frame


def without_utf8_frames_use_the_line_drawing_set(binary):
    with h.Session(binary, env={"LC_ALL": "C", "LANG": "C"}) as s:
        rows = h.to_menu(s)
        # tmux's capture gives the letters of the line-drawing set as sent.
        assert rows[6][26:53] == "l" + "q" * 25 + "k", s.describe()
        rows = terminales.drawn(s)
        assert rows[6][26:53] == "┌" + "─" * 25 + "┐", rows
        assert rows[7][26] == "│" and rows[7][52] == "│", rows
        assert s.row_of("SALIR al DOS") == 18, s.describe()
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()
        s.wait_for(h.PROMPT)
        assert "┌─────" in "\n".join(terminales.drawn(s)), s.describe()  # the last screen too


if __name__ == "__main__":
    h.main([menu_appears, ends_with_a_leaving_the_menu_visible, colours_are_the_pc_colours,
            eight_colour_terminals_show_bright_text_as_bold,
            without_utf8_frames_use_the_line_drawing_set])  # fmt: skip
