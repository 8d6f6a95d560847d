"""The print button through a real CUPS: a cupsd of the test's own (its own
folder, listening on a socket there) with printers that write PDF files (a
file: device behind a PDF-only PPD, as a driverless printer has): one
Letter with a printer's margins, one A4 (the default), and one that refuses
jobs. Both listings are printed through the program in tmux with
TORVENIA_IMPRESORA set, and each PDF is checked against PrnFile.out: one
sheet per listing page, each sheet's lines equal to the page's, 80 columns
on one line within the sheet, accents and frames right. A printer CUPS does
not know, one that refuses jobs and a server that does not answer are
notices; the file stays and the screen goes on. Skipped (exit 77) where
cupsd, its text filter or poppler-utils are missing."""

import datetime
import functools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)

import libro  # noqa: E402
import pdf_texto  # noqa: E402
import test_listado as listado  # noqa: E402
import tmuxharness as h  # noqa: E402

CUPSD = "/usr/sbin/cupsd"
FILTERS = "/usr/lib/cups/filter"

PAPER = {"A4": (595, 842), "Letter": (612, 792)}
PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PRUEBA.PPD"
*Manufacturer: "Torvenia"
*Product: "(PDF de prueba)"
*ModelName: "PDF de prueba"
*ShortNickName: "PDF de prueba"
*NickName: "PDF de prueba"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: {paper}
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: {paper}
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: {paper}
*ImageableArea A4/A4: "{m} {m} {a4w} {a4h}"
*ImageableArea Letter/Letter: "{m} {m} {lw} {lh}"
*DefaultPaperDimension: {paper}
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
"""
# name: paper, accepting jobs; Oficina is the default, Parada refuses jobs
PRINTERS = {"Carta": ("Letter", True), "Oficina": ("A4", True), "Parada": ("A4", False)}
MARGIN = 18  # points, as a laser printer's


def missing():
    need = [CUPSD, os.path.join(FILTERS, "texttopdf"), os.path.join(FILTERS, "pdftopdf")]
    gone = [p for p in need if not os.access(p, os.X_OK)]
    gone += [c for c in ("pdfinfo", "pdftotext", "lpstat") if shutil.which(c) is None]
    return gone


class Cups:
    """A cupsd of its own in a temporary folder, stopped on exit."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="torvenia-cups-")
        os.chmod(self.dir, 0o755)  # the filters run as lp when cupsd runs as root
        d = self.dir
        for sub in ("root/ppd", "spool", "tmp", "cache", "state", "log", "out"):
            os.makedirs(os.path.join(d, sub))
        for sub in ("tmp", "out"):
            os.chmod(os.path.join(d, sub), 0o1777)
        self.socket = os.path.join(d, "cups.sock")
        with open(os.path.join(d, "root", "cups-files.conf"), "w") as f:
            f.write(f"ServerRoot {d}/root\nRequestRoot {d}/spool\nTempDir {d}/tmp\n"
                    f"CacheDir {d}/cache\nStateDir {d}/state\nErrorLog {d}/log/error_log\n"
                    f"AccessLog {d}/log/access_log\nPageLog {d}/log/page_log\n"
                    f"FileDevice Yes\nServerBin /usr/lib/cups\n")  # fmt: skip
        with open(os.path.join(d, "root", "cupsd.conf"), "w") as f:
            f.write(f"Listen {self.socket}\nLogLevel info\nBrowsing No\nWebInterface No\n"
                    "DefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n"
                    "</Location>\n")  # fmt: skip
        conf = []
        for name, (paper, accepting) in PRINTERS.items():
            a4w, a4h = PAPER["A4"]
            lw, lh = PAPER["Letter"]
            with open(os.path.join(d, "root", "ppd", name + ".ppd"), "w") as f:
                f.write(PPD.format(paper=paper, m=MARGIN, a4w=a4w - MARGIN, a4h=a4h - MARGIN,
                                   lw=lw - MARGIN, lh=lh - MARGIN))  # fmt: skip
            tag = "DefaultPrinter" if name == "Oficina" else "Printer"
            conf.append(f"<{tag} {name}>\nInfo {name}\nDeviceURI file://{d}/out/{name}.pdf\n"
                        f"State Idle\nAccepting {'Yes' if accepting else 'No'}\n"
                        f"Shared No\n</{tag}>\n")  # fmt: skip
        path = os.path.join(d, "root", "printers.conf")
        with open(path, "w") as f:
            f.write("".join(conf))
        os.chmod(path, 0o600)
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        self.proc = subprocess.Popen(
            [CUPSD, "-f", "-c", f"{d}/root/cupsd.conf", "-s", f"{d}/root/cups-files.conf"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        h.wait_until(self.answers, "cupsd to answer", describe=self.log)

    def answers(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"cupsd ended ({self.proc.returncode}): {self.log()}")
        r = subprocess.run(["lpstat", "-d"], env=self.env, capture_output=True, text=True)
        return r.returncode == 0 and "Oficina" in r.stdout

    def log(self):
        try:
            with open(os.path.join(self.dir, "log", "error_log"), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return "(no error_log)"

    def completed(self, printer, job):
        r = subprocess.run(["lpstat", "-W", "completed", "-o", printer], env=self.env,
                           capture_output=True, text=True)  # fmt: skip
        return any(line.split()[:1] == [f"{printer}-{job}"] for line in r.stdout.splitlines())

    def pdf(self, printer, job):
        """The PDF of the job, once CUPS says it is completed."""
        h.wait_until(lambda: self.completed(printer, job), f"job {printer}-{job} to complete",
                     describe=self.log)  # fmt: skip
        with open(os.path.join(self.dir, "out", printer + ".pdf"), "rb") as f:
            return f.read()

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=h.DEADLINE)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def check_pdf(pdf, listing, paper):
    """Each sheet of the PDF is one page of the listing, line for line, every
    line whole on one line of the sheet."""
    sheets = pdf_texto.pages(pdf)
    pages = listing.decode("utf-8").split("\f")
    assert len(sheets) == len(pages), (len(sheets), len(pages))
    out = subprocess.run(["pdfinfo", "-"], input=pdf, capture_output=True, check=True).stdout
    info = dict(line.split(":", 1) for line in out.decode().splitlines() if ":" in line)
    assert int(info["Pages"]) == len(pages), info["Pages"]
    # pdftotext reads the sheets (as glyph numbers, the font having no table
    # back to the characters), one form feed after each.
    text = subprocess.run(["pdftotext", "-layout", "-", "-"], input=pdf, capture_output=True,
                          check=True).stdout  # fmt: skip
    assert text.count(b"\f") == len(pages), (text.count(b"\f"), len(pages))
    width, height = PAPER[paper]
    assert info["Page size"].split()[:3] == [str(width), "x", str(height)], info["Page size"]
    for n, (runs, page) in enumerate(zip(sheets, pages)):
        want = [line.rstrip() for line in page.rstrip("\n").split("\n")]
        got = [line.rstrip() for line in pdf_texto.lines(runs)]
        assert got == want, (n, len(got), len(want),
                             [(i, a, b) for i, (a, b) in enumerate(zip(got, want)) if a != b][:3])
        for r in runs:
            assert MARGIN - 0.5 <= r.x and r.right() <= width - MARGIN + 0.5, (n, r.x, r.text)
            assert MARGIN - 0.5 <= r.y <= height - MARGIN, (n, r.y, r.text)


def books(workdir, year):
    articles = [listado.article(i) for i in range(65)]
    expenses = [listado.expense(i, year) for i in range(61)]
    with open(os.path.join(workdir, "Articulo.dbf"), "wb") as f:
        f.write(libro.book(libro.ARTICLE, [libro.pack_article(*a) for a in articles]))
    with open(os.path.join(workdir, f"GastosI.{year:03d}"), "wb") as f:
        f.write(libro.book(libro.EXPENSE, [libro.pack_expense(*e) for e in expenses]))


def print_price_list(s):
    s.send_keys("l")
    s.wait_for("P no Soc")
    h.wait_until(lambda: "Artículo 000" in s.screen()[5], "the first article", describe=s.describe)
    before = s.screen()
    s.send_keys("M-p")
    return before


def print_expenses(s):
    s.send_keys("s")
    s.wait_for("Nº Pdor")
    h.wait_until(lambda: "Piña 00" in s.screen()[5], "the first expense", describe=s.describe)
    before = s.screen()
    s.click(74, 1)
    return before


def job_of(lines, records, pages, printer):
    """The job number the box tells, after checking its other lines."""
    assert lines[:3] == [f"{records} registros en {pages} páginas", "enviados a la impresora",
                         printer], lines  # fmt: skip
    assert lines[4:] == ["y escritos en el fichero", "PrnFile.out"], lines
    assert lines[3].startswith("trabajo nº "), lines
    return int(lines[3].split()[-1])


def close_box(s, title, before):
    s.send_keys("x")
    s.wait_gone(title)
    h.wait_until(lambda: s.screen() == before, "the screen as before", describe=s.describe)
    s.send_keys("M-m")
    h.to_menu(s)


def both_listings_print_one_sheet_a_page(binary, cups):
    year = datetime.date.today().year % 100
    with h.Session(binary, env={"TORVENIA_IMPRESORA": "Carta",
                                "CUPS_SERVER": cups.socket}) as s:  # fmt: skip
        h.to_menu(s)
        books(s.workdir, year)
        before = print_price_list(s)
        s.wait_for("Listado impreso")
        job = job_of(listado.box_lines(s), 65, 2, "Carta")
        check_pdf(cups.pdf("Carta", job), s.read_file("PrnFile.out"), "Letter")
        close_box(s, "Listado impreso", before)

        before = print_expenses(s)
        s.wait_for("Listado impreso")
        job = job_of(listado.box_lines(s), 61, 2, "Carta")
        check_pdf(cups.pdf("Carta", job), s.read_file("PrnFile.out"), "Letter")
        close_box(s, "Listado impreso", before)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def an_empty_name_prints_on_the_default_printer(binary, cups):
    year = datetime.date.today().year % 100
    with h.Session(binary, env={"TORVENIA_IMPRESORA": "", "CUPS_SERVER": cups.socket}) as s:
        h.to_menu(s)
        books(s.workdir, year)
        before = print_expenses(s)
        s.wait_for("Listado impreso")
        job = job_of(listado.box_lines(s), 61, 2, "Oficina")
        check_pdf(cups.pdf("Oficina", job), s.read_file("PrnFile.out"), "A4")
        close_box(s, "Listado impreso", before)
        s.send_keys("a")
        assert s.exit_status() == 0, s.describe()


def a_printer_that_cannot_print_is_a_notice(binary, cups):
    year = datetime.date.today().year % 100
    nobody = os.path.join(cups.dir, "nadie.sock")
    cases = [  # what the environment says, the printer line, who answers, CUPS' reason
        ({"TORVENIA_IMPRESORA": "NoExiste", "CUPS_SERVER": cups.socket}, "NoExiste",
         "CUPS responde:", "does not exist"),
        ({"TORVENIA_IMPRESORA": "Parada", "CUPS_SERVER": cups.socket}, "Parada",
         "CUPS responde:", "not accepting jobs"),
        ({"TORVENIA_IMPRESORA": "Carta", "CUPS_SERVER": nobody}, "Carta",
         "El servidor de impresión no responde:", "nadie.sock"),
    ]  # fmt: skip
    for env, printer, who, reason in cases:
        with h.Session(binary, env=env) as s:
            h.to_menu(s)
            books(s.workdir, year)
            before = print_price_list(s)
            s.wait_for("ATENCION")
            lines = listado.box_lines(s)
            assert lines[:3] == ["No se pudo imprimir en la impresora", printer, who], lines
            assert reason in " ".join(lines[3:-2]), lines
            assert lines[-2:] == ["El listado queda en el fichero", "PrnFile.out"], lines
            assert s.read_file("PrnFile.out").count(b"\f") == 1
            close_box(s, "ATENCION", before)
            s.send_keys("a")
            assert s.exit_status() == 0, s.describe()


def main():
    gone = missing()
    if gone:
        print(f"skipped: missing {', '.join(gone)} (scripts/setup.sh test installs them)")
        sys.exit(h.SKIP_CODE)
    cups = Cups()
    try:
        tests = []
        for test in (both_listings_print_one_sheet_a_page,
                     an_empty_name_prints_on_the_default_printer,
                     a_printer_that_cannot_print_is_a_notice):
            tests.append(functools.partial(test, cups=cups))
            tests[-1].__name__ = test.__name__
        h.main(tests)
    finally:
        cups.close()


if __name__ == "__main__":
    main()
