"""bdatos informe rendered by a real browser: Debian's headless Chromium
loads the page, and the DOM it dumps must hold the bars, titles and table
rows that the books imply, worked out here from the books' bytes. The demo
books' page is also shot as a PNG, which must show the bars' colours, and
printed as a PDF, whose pages (read back with poppler-utils, as text and
as images) must give a full first page and the price list on two.

Needs the package chromium (or CHROMIUM naming the browser); without it the
test fails, naming the package."""

import html.parser
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

import libro
import tmuxharness as h
from libro import points

# Chromium may take long to start on a loaded machine with two cores.
BROWSER_DEADLINE = 90.0

MONTHS = ["Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
          "Septiembre", "Octubre", "Noviembre", "Diciembre"]  # fmt: skip
BLUE, RED = (0x2C, 0x6A, 0xA8), (0xC2, 0x48, 0x3F)  # the members' and the expenses' bars


def build_dir(torvenia):
    return os.path.dirname(os.path.dirname(os.path.abspath(torvenia)))


def tool(torvenia, name):
    return os.path.join(build_dir(torvenia), "tools", name)


# ---- the browser
def chromium():
    found = os.environ.get("CHROMIUM") or shutil.which("chromium") or (
        "/usr/bin/chromium" if os.access("/usr/bin/chromium", os.X_OK) else None)
    if not found:
        raise AssertionError("Chromium is missing: install Debian's package chromium "
                             "(apt-get install chromium), or name the browser in CHROMIUM")
    return found


def browse(torvenia, page, *args):
    """Runs headless Chromium on the page with args, in a profile of its own
    under the build folder; its standard output, and the seconds it took."""
    browser = chromium()
    profiles = os.path.join(build_dir(torvenia), "chromium-profiles")
    os.makedirs(profiles, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="informe-", dir=profiles)
    cmd = [browser, "--headless", "--disable-gpu", "--no-first-run",
           "--no-default-browser-check", "--disable-extensions", "--hide-scrollbars",
           f"--user-data-dir={profile}", *args, "file://" + os.path.abspath(page)]  # fmt: skip
    if os.geteuid() == 0:
        cmd.insert(2, "--no-sandbox")  # root cannot have the sandbox
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         start_new_session=True)  # fmt: skip
    try:
        out, err = p.communicate(timeout=BROWSER_DEADLINE)
    except subprocess.TimeoutExpired:
        out, err = b"", b"(no answer within the deadline)"
    finally:
        try:
            os.killpg(p.pid, signal.SIGKILL)  # its helper processes too
        except ProcessLookupError:
            pass
        p.wait()
        shutil.rmtree(profile, ignore_errors=True)
    took = time.monotonic() - start
    assert p.returncode == 0 or out, f"chromium failed ({p.returncode}): {err.decode()[-2000:]}"
    return out, took


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def classes(self):
        return self.attrs.get("class", "").split()

    def all(self, tag=None, cls=None, **attrs):
        """The elements under this one, in document order, that match."""
        out = []
        for c in self.children:
            if isinstance(c, str):
                continue
            if ((tag is None or c.tag == tag) and (cls is None or cls in c.classes())
                    and all(c.attrs.get(k.replace("_", "-")) == v for k, v in attrs.items())):
                out.append(c)
            out.extend(c.all(tag, cls, **attrs))
        return out

    def one(self, tag=None, cls=None, **attrs):
        found = self.all(tag, cls, **attrs)
        assert len(found) == 1, (tag, cls, attrs, len(found))
        return found[0]

    def child(self, tag):
        return [c for c in self.children if not isinstance(c, str) and c.tag == tag]


class Tree(html.parser.HTMLParser):
    """The browser's serialised DOM as a tree of Nodes."""

    VOID = {"meta", "link", "br", "img", "input", "hr", "area", "base", "col", "source", "wbr"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = self.at = Node("#document", [], None)
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        n = Node(tag, attrs, self.at)
        self.at.children.append(n)
        if tag not in self.VOID:
            self.at = n

    def handle_startendtag(self, tag, attrs):
        self.at.children.append(Node(tag, attrs, self.at))

    def handle_endtag(self, tag):
        n = self.at
        while n is not None and n.tag != tag:
            n = n.parent
        if n is not None and n.parent is not None:
            self.at = n.parent

    def handle_data(self, data):
        self.at.children.append(data)


def rendered_dom(torvenia, page):
    out, took = browse(torvenia, page, "--dump-dom")
    text = out.decode("utf-8")
    assert "<svg" in text, text[:2000]
    return Tree(text).root, took


# ---- the PNG the browser writes
def png_pixels(path):
    """Width, height and rows of RGB(A) bytes of an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, head = 8, [], None
    while pos < len(data):
        n, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8 : pos + 8 + n]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + n
    w, hgt, depth, colour, _, _, interlace = head
    assert depth == 8 and colour in (2, 6) and interlace == 0, head
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = w * bpp
    prev, rows = bytearray(stride), []
    for y in range(hgt):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - bpp] if i >= bpp else 0) + prev[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = prev[i], prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise AssertionError(f"row {y}: filter {kind}")
        rows.append(bytes(line))
        prev = line
    return w, hgt, bpp, rows


def colour_count(rows, bpp, rgb):
    want = bytes(rgb)
    return sum(sum(1 for x in range(0, len(r), bpp) if r[x : x + 3] == want) for r in rows)


# ---- what the books imply, from their bytes
def in_use(m):
    return max(1, min(240, m.ncompras))


def member_sums(data):
    """Monthly sums and counts of the members' purchases, those left out, and
    each buying member's total."""
    months, counts, out, buyers = [0] * 12, [0] * 12, [0, 0], {}
    for rec in libro.sound_records(data, libro.MEMBER):
        m = libro.unpack_member(rec)
        for day, month, amount in m.purchases[: in_use(m)]:
            if (day, month, amount) == (0, 0, 0):
                continue
            if not 1 <= month <= 12:
                out[0] += 1
                out[1] += amount
                continue
            months[month - 1] += amount
            counts[month - 1] += 1
            buyers[m.number] = buyers.get(m.number, 0) + amount
    return months, counts, out, buyers


def expense_sums(data):
    months, suppliers, out = [0] * 12, {}, [0, 0]
    for rec in libro.sound_records(data, libro.EXPENSE):
        e = libro.unpack_expense(rec)
        total = e.price * e.quantity
        if not 1 <= e.month <= 12:
            out[0] += 1
            out[1] += total
            continue
        months[e.month - 1] += total
        lines, amount = suppliers.get(e.supplier, (0, 0))
        suppliers[e.supplier] = (lines + 1, amount + total)
    return months, suppliers, out


def bars(section, cls):
    return [(int(r.attrs["data-mes"]), int(r.attrs["data-valor"]), r.one("title").text())
            for r in section.all("rect", cls)]  # fmt: skip


def rows(table):
    return [[c.text() for c in tr.children if not isinstance(c, str)]
            for tr in table.one("tbody").child("tr")]  # fmt: skip


def check_month_chart(figure, cls, months, last=None):
    """A figure's chart: twelve bars of the months' sums, each with its
    title and its value written on it; last year's months, when given, as
    the points of a line."""
    svg = figure.one("svg")
    assert svg.child("title"), "the chart has no title"
    got = bars(svg, cls)
    assert got == [(i + 1, v, f"{MONTHS[i]}: {points(v)}") for i, v in enumerate(months)], got
    written = [t.text() for t in svg.all("text", "valor")]
    assert written == [points(v) for v in months], written
    dots = [(int(c.attrs["data-mes"]), int(c.attrs["data-valor"])) for c in svg.all("circle")]
    assert dots == ([] if last is None else [(i + 1, v) for i, v in enumerate(last)]), dots


def axis(svg):
    return float(svg.one("line", "eje").attrs["y1"])


def pixels_per_unit(svgs):
    """The one height in pixels of a unit that every bar of the charts has
    (to the 0.1 pixel they are written to), each bar's top or bottom on its
    chart's axis."""
    found = []
    for svg in svgs:
        zero = axis(svg)
        for r in svg.all("rect", "barra"):
            v, y, height = int(r.attrs["data-valor"]), float(r.attrs["y"]), float(r.attrs["height"])
            assert abs((y if v < 0 else y + height) - zero) < 0.11, (v, y, height, zero)
            found.append((abs(v), height))
    most, tallest = max(found)
    assert most > 0, found
    unit = tallest / most
    wrong = [(v, height) for v, height in found if abs(height - v * unit) > 0.11]
    assert not wrong, (unit, wrong[:5])
    return unit


def check_page(dom, members, expenses, last_members=None, last_expenses=None, money=None):
    """The page's figures against the books' bytes; last year's where given."""
    months, counts, out, buyers = member_sums(members)
    last_months = member_sums(last_members)[0] if last_members else None
    socios = dom.one("section", id="socios")
    check_month_chart(socios.one("figure"), "compras", months, last_months)
    assert rows(socios.one("table", id="tabla-compras")) == [
        [MONTHS[i], points(counts[i]), points(months[i])] +
        ([points(last_months[i])] if last_months else []) for i in range(12)]  # fmt: skip
    if out[0]:
        note = socios.one("p", "nota").text()
        assert f"{points(out[0])} compra" in note and f"(importe {points(out[1])})" in note, note
    top = sorted(buyers.items(), key=lambda kv: (-kv[1], kv[0]))[:10]
    got = [(r[1], r[4]) for r in rows(socios.one("table", id="tabla-mejores"))]
    assert got == [(points(n), points(t)) for n, t in top], (got, top)
    if last_members:
        now, before = member_numbers(members), member_numbers(last_members)
        text = socios.one("p", id="altas").text()
        joined, left = sorted(now - before), sorted(before - now)
        for numbers in (joined, left):
            if numbers:
                assert listed(numbers) in text, (numbers, text)
        assert (f"entraron {len(joined)} socios" if len(joined) > 1 else "entró un socio"
                if joined else "no entró ningún socio") in text, text  # fmt: skip
        assert (f"salieron {len(left)}" if len(left) > 1 else "salió uno"
                if left else "no salió ninguno") in text, text  # fmt: skip

    e_months, suppliers, e_out = expense_sums(expenses)
    last_e = expense_sums(last_expenses)[0] if last_expenses else None
    gastos = dom.one("section", id="gastos")
    check_month_chart(gastos.all("figure")[0], "gastos", e_months, last_e)
    assert [r[3:] for r in rows(gastos.one("table", id="tabla-gastos"))] == [
        [points(last_e[i])] if last_e else [] for i in range(12)]  # fmt: skip
    ranked = sorted(suppliers.items(), key=lambda kv: (-kv[1][1], kv[0]))
    got = [(int(r.attrs["data-proveedor"]), int(r.attrs["data-valor"]))
           for r in gastos.all("figure")[1].all("rect", "barra")]  # fmt: skip
    assert got == [(n, t) for n, (_, t) in ranked], got
    assert rows(gastos.one("table", id="tabla-proveedores")) == [
        [f"{n:03d}", points(k), points(t)] for n, (k, t) in ranked]
    if e_out[0]:
        assert f"(importe {points(e_out[1])})" in gastos.one("p", "nota").text()

    balance = dom.one("section", id="balance")
    paired, differences = balance.all("figure")
    assert [v for _, v, _ in bars(paired, "compras")] == months
    assert [v for _, v, _ in bars(paired, "gastos")] == e_months
    # Every balance bar carries its value, the months' pairs in order.
    assert [t.text() for t in paired.all("text", "valor")] == [
        points(v) for pair in zip(months, e_months) for v in pair]  # fmt: skip
    diff = [c - g for c, g in zip(months, e_months)]
    assert [v for _, v, _ in bars(differences, "diferencia")] == diff
    assert [t.text() for t in differences.all("text", "valor")] == [points(v) for v in diff]
    negative = [int(r.attrs["data-valor"]) for r in differences.all("rect", "negativa")]
    assert negative == [v for v in diff if v < 0], negative
    assert rows(balance.one("table", id="tabla-balance")) == [
        [MONTHS[i], points(months[i]), points(e_months[i]), points(months[i] - e_months[i])]
        for i in range(12)]  # fmt: skip

    # One scale for the month charts of purchases and expenses, the
    # balance's and the differences': a unit is as high in each.
    pixels_per_unit([socios.one("figure").one("svg"), gastos.all("figure")[0].one("svg"),
                     paired.one("svg"), differences.one("svg")])  # fmt: skip
    assert "misma escala" in socios.text() and "misma escala" in gastos.text()

    # The money's sign, or "unidades" once in the head.
    head = dom.one("header").text()
    summary = dom.one("section", id="resumen")
    total = summary.all("b")[1].text()
    if money:
        assert f"Importes en {money}." in head, head
        assert total == f"{points(sum(months))}\u00a0{money}", total
    else:
        assert "Importes en unidades enteras" in head, head
        assert total == points(sum(months)), total


def member_numbers(data):
    return {libro.unpack_member(rec).number for rec in libro.sound_records(data, libro.MEMBER)}


def listed(numbers):
    """Member numbers as the page lists them: "nº 4, 17 y 301"."""
    text = ", ".join(str(n) for n in numbers[:-1])
    return "nº " + (f"{text} y {numbers[-1]}" if text else str(numbers[-1]))


# ---- small books
def small_books(d):
    """Year 95: a month with a negative amount, a member with 240 purchases,
    purchases of month 0 and 13 and a blank one, a name that is markup."""
    members = [
        libro.pack_member(1, "Ana", "Abad", purchases=[(2, 3, 1000), (9, 3, -300), (1, 7, 40)]),
        libro.pack_member(2, "Luis", "Sanz",
                          purchases=[(1 + i % 28, 1 + i % 12, 10 * (i + 1)) for i in range(240)]),
        libro.pack_member(3, "Eva", "Gil", purchases=[(3, 0, 500), (0, 0, 0), (1, 13, 70),
                                                      (31, 12, 10)]),
        libro.pack_member(4, "<b>Pepe</b>", "&Co", purchases=[(5, 5, -80)]),
    ]  # fmt: skip
    expenses = [
        libro.pack_expense(95, 5, 3, "Harina", 4, 1250, 2),
        libro.pack_expense(95, 6, 3, "Sal", 9, 300, 1),
        libro.pack_expense(95, 7, 5, "Devuelto", 9, 500, -2),
        libro.pack_expense(95, 0, 0, "Sin fecha", 16, 7, 3),
        libro.pack_expense(95, 1, 11, "Pan", 16, 85, 40),
    ]
    last_members = [
        libro.pack_member(1, "Ana", "Abad", purchases=[(2, 3, 800)]),
        libro.pack_member(2, "Luis", "Sanz", purchases=[(1, 6, 400)]),
        libro.pack_member(9, "Rosa", "Mora", purchases=[(1, 1, 90)]),
    ]
    last_expenses = [libro.pack_expense(94, 5, 3, "Harina", 4, 1000, 2)]
    articles = [libro.pack_article("Vino tinto", 480, "Bodega", 430),
                libro.pack_article("Sal 1 kg", 45, "Almacén A", 35),
                libro.pack_article("Cava", 560, "Bodega", 490)]  # fmt: skip
    books = {"Socios.095": libro.book(libro.MEMBER, members),
             "GastosI.095": libro.book(libro.EXPENSE, expenses),
             "Articulo.dbf": libro.book(libro.ARTICLE, articles),
             "Socios.094": libro.book(libro.MEMBER, last_members),
             "GastosI.094": libro.book(libro.EXPENSE, last_expenses)}  # fmt: skip
    for name, data in books.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return books


def informe(torvenia, folder, year, page, *args):
    r = subprocess.run([tool(torvenia, "bdatos"), "informe", folder, "--year", year, "-o", page,
                        *args], capture_output=True, timeout=h.DEADLINE)  # fmt: skip
    assert r.returncode == 0 and r.stdout == b"" and r.stderr == b"", r


def demo_report(torvenia, name):
    """The demo books of 2026 written afresh into <build>/<name>/demo, and their
    report into <build>/<name>/informe.html: (<build>/<name>, the books' folder, the page)."""
    out_dir = os.path.join(build_dir(torvenia), name)
    shutil.rmtree(out_dir, ignore_errors=True)
    folder = os.path.join(out_dir, "demo")
    r = subprocess.run([tool(torvenia, "torvenia-demo"), folder, "2026"], capture_output=True,
                       timeout=h.DEADLINE)  # fmt: skip
    assert r.returncode == 0, r
    page = os.path.join(out_dir, "informe.html")
    informe(torvenia, folder, "26", page)
    return out_dir, folder, page


def small_books_render_with_the_bars_and_numbers_they_imply(torvenia):
    with tempfile.TemporaryDirectory() as d:
        books = small_books(d)
        page = os.path.join(d, "informe.html")
        informe(torvenia, d, "95", page, "--moneda", "€")
        dom, took = rendered_dom(torvenia, page)
        print(f"      the browser dumped the DOM in {took:.1f} s")
    check_page(dom, books["Socios.095"], books["GastosI.095"], books["Socios.094"],
               books["GastosI.094"], "€")  # fmt: skip
    # Last year's, worked out by hand: members 3 and 4 joined, 9 left.
    assert "entraron 2 socios (nº 3 y 4) y salió uno (nº 9)" in dom.one("p", id="altas").text()
    summary = rows(dom.one("table", id="tabla-resumen"))
    purchases = sum(10 * (i + 1) for i in range(240)) + 1000 - 300 + 40 + 10 - 80
    assert summary == [
        ["Socios", "4", "3", "+33,3\u00a0%"],
        ["Compras de los socios", f"{points(purchases)}\u00a0€", "1.290\u00a0€",
         f"+{(purchases - 1290) * 100 / 1290:.1f}\u00a0%".replace(".", ",")],
        ["Gastos internos", "5.200\u00a0€", "2.000\u00a0€", "+160,0\u00a0%"],
        ["Diferencia", f"{points(purchases - 5200)}\u00a0€", "-710\u00a0€",
         f"+{(purchases - 5200 + 710) * 100 / 710:.1f}\u00a0%".replace(".", ",")],
    ], summary  # fmt: skip
    # The figures worked out by hand, not only by the same rules.
    socios = dom.one("section", id="socios")
    march, may = (socios.one("rect", "compras", data_mes=m) for m in ("3", "5"))
    assert march.attrs["data-valor"] == str(700 + 10 * sum(i + 1 for i in range(2, 240, 12)))
    assert may.attrs["data-valor"] == str(-80 + 10 * sum(i + 1 for i in range(4, 240, 12)))
    assert "2 compras tienen un mes que no es del 1 al 12 (importe 570)" in socios.text()
    best = rows(socios.one("table", id="tabla-mejores"))[0]
    assert best == ["1", "2", "Luis Sanz", "240", points(10 * 240 * 241 // 2)], best
    assert ["4", "4", "<b>Pepe</b> &Co", "1", "-80"] in rows(socios.one("table", id="tabla-mejores"))
    gastos = dom.one("section", id="gastos")
    assert gastos.one("rect", "gastos", data_mes="5").attrs["data-valor"] == "-1000"
    assert "1 línea tiene un mes que no es del 1 al 12 (importe 21)" in gastos.text()
    precios = dom.one("section", id="precios")
    assert [n.text() for n in precios.all("h3")] == ["Almacén A", "Bodega"]
    assert [r[0] for r in rows(precios.all("table")[1])] == ["Vino tinto", "Cava"]


def demo_books_render_and_their_screenshot_shows_the_charts(torvenia):
    out_dir, folder, page = demo_report(torvenia, "informe-e2e")
    dom, took = rendered_dom(torvenia, page)
    print(f"      the browser dumped the DOM in {took:.1f} s")
    with open(os.path.join(folder, "Socios.026"), "rb") as f:
        members = f.read()
    with open(os.path.join(folder, "GastosI.026"), "rb") as f:
        expenses = f.read()
    last = []
    for name in ("Socios.025", "GastosI.025"):
        path = os.path.join(folder, name)
        last.append(open(path, "rb").read() if os.path.exists(path) else None)
    check_page(dom, members, expenses, *last)

    shot = os.path.join(out_dir, "informe.png")
    _, took = browse(torvenia, page, "--window-size=900,2400", f"--screenshot={shot}")
    print(f"      the browser wrote the screenshot in {took:.1f} s")
    w, hgt, bpp, pixels = png_pixels(shot)
    assert (w, hgt) == (900, 2400), (w, hgt)
    # The members' and the expenses' month charts are bars of some area each.
    blue, red = colour_count(pixels, bpp, BLUE), colour_count(pixels, bpp, RED)
    assert blue > 20000 and red > 20000, (blue, red)


def poppler(tool_name):
    found = shutil.which(tool_name)
    if not found:
        raise AssertionError(f"{tool_name} is missing: install Debian's package poppler-utils")
    return found


def ink_bottom(path):
    """How far down the page its lowest mark is, as a share of its height."""
    w, hgt, bpp, pixels = png_pixels(path)
    for y in range(hgt - 1, -1, -1):
        row = pixels[y]
        if any(row[x] < 200 for x in range(0, w * bpp, bpp)):
            return (y + 1) / hgt
    return 0.0


def demo_prints_a_full_first_page_and_the_price_list_on_two(torvenia):
    out_dir, _, page = demo_report(torvenia, "informe-e2e-pdf")
    pdf = os.path.join(out_dir, "informe.pdf")
    _, took = browse(torvenia, page, "--no-pdf-header-footer", f"--print-to-pdf={pdf}")
    print(f"      the browser printed the PDF in {took:.1f} s")
    info = subprocess.run([poppler("pdfinfo"), pdf], capture_output=True, text=True, check=True)
    pages = int(next(line.split()[1] for line in info.stdout.splitlines()
                     if line.startswith("Pages:")))  # fmt: skip
    texts, bottoms = [], []
    for n in range(1, pages + 1):
        texts.append(subprocess.run([poppler("pdftotext"), "-layout", "-f", str(n), "-l", str(n),
                                     pdf, "-"], capture_output=True, text=True,
                                    check=True).stdout)  # fmt: skip
        image = os.path.join(out_dir, f"pagina-{n}")
        subprocess.run([poppler("pdftoppm"), "-r", "30", "-png", "-singlefile", "-f", str(n),
                        "-l", str(n), pdf, image], check=True)  # fmt: skip
        bottoms.append(ink_bottom(image + ".png"))
    # The first page: the summary, and the balance with its table whole.
    first = texts[0]
    for want in ("Informe del año 2026", "Cambio", "Balance", "Diciembre", "Total"):
        assert want in first, (want, first[:3000])
    assert bottoms[0] > 0.75, ("the first page is not full", bottoms)
    assert all(b > 0.1 for b in bottoms), bottoms
    # The price list: from its heading to its last article, two pages at most.
    start = next(n for n, t in enumerate(texts) if "Listado de precios por ubicación" in t)
    assert pages - start <= 2, (pages, start + 1)


if __name__ == "__main__":
    h.main([small_books_render_with_the_bars_and_numbers_they_imply,
            demo_books_render_and_their_screenshot_shows_the_charts,
            demo_prints_a_full_first_page_and_the_price_list_on_two])  # fmt: skip
