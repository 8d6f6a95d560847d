"""The print button in a real terminal: the price list (Alt-P) and the
internal expenses (a click on " Impr. ") write their listing to PrnFile.out;
the file is checked page by page against the book the test wrote, the
message box tells the counts, and the screen is as it was after the box."""

import datetime
import os

import libro
import tmuxharness as h
from libro import points

PAGE = 60  # records on a page


def title(text, date, page, pages):
    right = f"{date.day:02d}-{date.month:02d}-{date.year}   Página {page} de {pages}"
    return text + " " * (80 - len(text) - len(right)) + right


def article(i):
    return (f"Artículo {(i * 37) % 1000:03d}", 100 * i + 7, "Est. Ñ" if i % 5 == 0 else "Est. 4",
            90 * i)  # fmt: skip


def article_row(a):
    name, price, place, member = a
    return (f"│{name:>42}│{points(price):>11}│{points(member):>11}│{place:>11}│")


def expense(i, year):
    quantity = -2 if i % 7 == 3 else 2000 + i
    return (year, 1 + i % 28, 1 + i % 12, f"{'Café' if i % 2 else 'Piña'} {i:02d}", i % 20,
            999999 - i, quantity)  # fmt: skip


def expense_row(e):
    year, day, month, art, supplier, price, quantity = e
    total = price * quantity
    return (f"│ {day:02d}-{month:02d}-{year:02d} │{art:>24}│{f'{quantity:04d}':>7}"
            f"│{points(price):>10}│{points(total):>13}│{f'{supplier:03d}':>9}│")  # fmt: skip


def check_pages(data, heading, dates, heads, bottom, rows, last=()):
    """The listing's pages: each a title line (dated one of `dates`), the
    screen's headings, its 60 rows at most, the screen's bottom line."""
    text = data.decode("utf-8")
    assert text.endswith("\n"), repr(text[-20:])
    pages = text.split("\f")
    want_pages = (len(rows) + PAGE - 1) // PAGE
    assert len(pages) == want_pages, (len(pages), want_pages)
    for p, page in enumerate(pages):
        lines = page.split("\n")
        assert lines[-1] == "", (p, lines[-1])
        lines = lines[:-1]
        titles = [title(heading, d, p + 1, want_pages) for d in dates]
        assert lines[0] in titles, (p, lines[0], titles)
        want = heads + rows[p * PAGE : (p + 1) * PAGE] + [bottom]
        if p == want_pages - 1:
            want += list(last)
        assert lines[1:] == want, (p, [(i, a, b) for i, (a, b) in
                                       enumerate(zip(lines[1:], want)) if a != b][:3],
                                   len(lines) - 1, len(want))  # fmt: skip


def box_lines(s):
    """The lines of the message box, stripped."""
    return [row[21:62].strip() for row in s.screen()[8:16] if row[21:62].strip()]


def print_key_and_button_write_the_listing(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        today = datetime.date.today()
        year = today.year % 100
        articles = [article(i) for i in range(65)]
        expenses = [expense(i, year) for i in range(61)]
        with open(os.path.join(s.workdir, "Articulo.dbf"), "wb") as f:
            f.write(libro.book(libro.ARTICLE, [libro.pack_article(*a) for a in articles]))
        expenses_file = f"GastosI.{year:03d}"
        with open(os.path.join(s.workdir, expenses_file), "wb") as f:
            f.write(libro.book(libro.EXPENSE, [libro.pack_expense(*e) for e in expenses]))

        # The price list: Alt-P.
        s.send_keys("l")
        s.wait_for("P no Soc")
        h.wait_until(lambda: s.screen()[5][1:43] == articles[0][0].rjust(42), "the first article",
                     describe=s.describe)  # fmt: skip
        before = s.screen()
        s.send_keys("M-p")
        s.wait_for("Listado escrito")
        lines = box_lines(s)
        assert lines == ["65 registros en 2 páginas", "escritos en el fichero", "PrnFile.out",
                         "de la carpeta actual"], lines  # fmt: skip
        dates = {today, datetime.date.today()}
        check_pages(s.read_file("PrnFile.out"), "Listado de Precios", dates, before[2:5],
                    before[23], [article_row(a) for a in articles])  # fmt: skip
        s.send_keys("x")  # closes the box, and is not typed into the cell
        s.wait_gone("Listado escrito")
        h.wait_until(lambda: s.screen() == before, "the screen as before", describe=s.describe)
        cursor = s.cell(2, 6)
        assert h.pc_color(cursor.bg) == 4 and h.pc_color(cursor.fg) == 0, cursor
        s.send_keys("M-m")
        h.to_menu(s)

        # The internal expenses: a click on the button.
        s.send_keys("s")
        s.wait_for("Nº Pdor")
        h.wait_until(lambda: "Piña 00" in s.screen()[5], "the first expense", describe=s.describe)
        before = s.screen()
        s.click(74, 1)
        s.wait_for("Listado escrito")
        lines = box_lines(s)
        assert lines == ["61 registros en 2 páginas", "escritos en el fichero", "PrnFile.out",
                         "de la carpeta actual"], lines  # fmt: skip
        total = "Total: " + points(sum(e[5] * e[6] for e in expenses))
        dates = {today, datetime.date.today()}
        check_pages(s.read_file("PrnFile.out"), f"Gastos internos, año {year:02d}", dates,
                    before[2:5], before[23], [expense_row(e) for e in expenses],
                    [total.rjust(69)])  # fmt: skip
        s.send_keys("x")
        s.wait_gone("Listado escrito")
        h.wait_until(lambda: s.screen() == before, "the screen as before", describe=s.describe)
        s.send_keys("M-m")
        h.to_menu(s)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()

        # The books as written, the listing, and no temporary file.
        assert s.files() == sorted(["Articulo.dbf", expenses_file, "PrnFile.out"]), s.files()
        assert libro.sound_records(s.read_file("Articulo.dbf"), libro.ARTICLE) == \
            [libro.pack_article(*a) for a in articles]  # fmt: skip
        assert libro.sound_records(s.read_file(expenses_file), libro.EXPENSE) == \
            [libro.pack_expense(*e) for e in expenses]  # fmt: skip


if __name__ == "__main__":
    h.main([print_key_and_button_write_the_listing])
