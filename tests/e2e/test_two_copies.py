"""Two copies of the program on one folder, in two terminals. A book the
first holds is no fault for the second: entering it, or rolling over the
year from a register the first holds, shows a notice; after a key the
second is back at the main menu with nothing changed, and the first goes
on undisturbed, its next edit landing in the file."""

import libro
import test_faults as f
import tmuxharness as h

NOTICE = ("ATENCION", "Este libro está abierto", "en otro programa")


def second_copy(first):
    command = f"cd {first.workdir} && exec {first.binary}"
    return h.Session(first.binary, command="sh -c " + repr(command))


def notice_then_menu(second, what):
    """The notice, then, after a key, the main menu without it."""
    for line in NOTICE:
        second.wait_for(line)
    assert second.running(), (what, second.describe())
    second.send_keys("x")
    second.wait_for("SALIR al DOS")
    second.wait_gone(NOTICE[1])
    assert second.running(), (what, second.describe())
    assert "Se produjo" not in second.text(), (what, second.describe())


def edit_first_record(first, which):
    """An acknowledged edit of the first record's first text cell."""
    if which == "expenses":
        f.acknowledged_edit_expenses(first)
        return
    col, row = f.FIRST_CELL[which]
    first.send_keys("Enter", *["BSpace"] * 12)
    first.send_text("7")
    first.send_keys("Enter")
    f.wait_cell(first, col, row, "7")


def leave(s, what):
    s.send_keys("M-m")
    s.wait_for("SALIR al DOS")
    s.send_keys("a")
    assert s.exit_status() == 0, (what, s.describe())


def second_copy_gets_a_notice_while_the_first_goes_on(binary):
    makers = {"members": lambda: [f.member(k, "Ana%d" % k) for k in range(1, 4)],
              "prices": lambda: [f.article(k) for k in range(1, 4)],
              "expenses": lambda: [f.expense(k) for k in range(1, 4)]}  # fmt: skip
    for which in ("members", "prices", "expenses"):
        with h.Session(binary) as first:
            records = makers[which]()
            f.write_book(first, which, records)
            f.enter_book(first, which)
            before = first.read_file(f.FILES[which])
            files = first.files()
            with second_copy(first) as second:
                h.to_menu(second)
                second.send_keys(f.MENU_KEY[which])
                notice_then_menu(second, which)
                assert first.read_file(f.FILES[which]) == before, which
                assert first.files() == files, (which, first.files())
                second.send_keys("a")  # SALIR al DOS
                assert second.exit_status() == 0, (which, second.describe())
            # The first copy was not disturbed: its edit is written.
            edit_first_record(first, which)
            leave(first, which)
            got = libro.sound_records(first.read_file(f.FILES[which]), f.SIZES[which])
            assert len(got) == len(records), which
            assert got[1:] == records[1:], which
            assert got[0] != records[0], which  # the edit reached the file


def roll_over_from_a_register_in_use_is_a_notice(binary):
    previous = (f.YEAR - 1) % 100
    records = [f.member(k, "Ana%d" % k) for k in range(1, 4)]
    with h.Session(binary) as first:
        old = "Socios.%03d" % previous
        with open(first.workdir + "/" + old, "wb") as out:
            out.write(libro.book(libro.MEMBER, records))
        # The first copy works on last year's register.
        first.wait_for("o:")
        first.send_keys("BSpace", "BSpace")
        first.send_text("%d" % previous)
        first.send_keys("Enter")
        first.wait_for("SALIR al DOS")
        first.send_keys("g")
        f.wait_cell(first, *f.FIRST_CELL["members"])
        with second_copy(first) as second:
            second.wait_for("o:")
            second.send_keys("Enter")  # this year: it has no register yet
            second.wait_for("Nuevo año en curso")
            second.send_keys("M-a")
            notice_then_menu(second, "roll-over")
            second.send_keys("a")
            assert second.exit_status() == 0, second.describe()
        assert first.files() == [old], first.files()  # no new year, no copy left
        edit_first_record(first, "members")
        leave(first, "roll-over")
        got = libro.sound_records(first.read_file(old), libro.MEMBER)
        assert got[1:] == records[1:] and got[0] != records[0]


if __name__ == "__main__":
    h.main([
        second_copy_gets_a_notice_while_the_first_goes_on,
        roll_over_from_a_register_in_use_is_a_notice,
    ])  # fmt: skip
