"""Waiting never spins: CPU used in 10 s idle at the main menu, and the bytes
written to the terminal for a keystroke that changes nothing."""

import time

import tmuxharness as h

IDLE_SECONDS = 10.0


def idle_cpu_at_the_menu_is_below_one_percent(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        pid = s.pid()
        h.wait_until(lambda: h.is_sleeping(pid), "the program to wait")
        used0, woke0, t0 = h.cpu_seconds(pid), h.wakeups(pid), time.monotonic()
        time.sleep(IDLE_SECONDS)  # the measuring window, not a synchronisation
        used1, woke1, t1 = h.cpu_seconds(pid), h.wakeups(pid), time.monotonic()
        share = (used1 - used0) / (t1 - t0) * 100
        print(f"      idle CPU: {used1 - used0:.6f} s in {t1 - t0:.1f} s = {share:.4f} %, "
              f"{woke1 - woke0} wake-ups")
        assert share < 1.0, share
        # Blocked in the kernel, the program does not wake at all; a wait
        # that polls on a timer wakes many times a second.
        assert woke1 - woke0 <= 5, woke1 - woke0


def a_keystroke_that_changes_nothing_writes_almost_nothing(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        pid = s.pid()
        h.wait_until(lambda: h.is_sleeping(pid), "the program to wait")
        counts = []
        keys = {"z": b"z", "Enter": b"\r", "Up": b"\x1bOA", "F5": b"\x1b[15~", "Alt-X": b"\x1bx"}
        for name, data in keys.items():
            before = h.io_counters(pid)
            s.send_bytes(data)
            after = h.settle(pid, before, nbytes=len(data))
            counts.append((name, after["wchar"] - before["wchar"]))
            assert "SALIR al DOS" in s.text() and s.running(), s.describe()
        print("      bytes written per no-op key: " + ", ".join(f"{k} {n}" for k, n in counts))
        assert all(n <= 16 for _, n in counts), counts

        # The counter does see the terminal output: pressing a button redraws it.
        before = h.io_counters(pid)
        s.mouse(0, 39, 17)
        after = h.settle(pid, before, nbytes=6)
        print(f"      bytes written to show a button pressed: {after['wchar'] - before['wchar']}")
        assert after["wchar"] - before["wchar"] > 22


def waiting_for_the_release_with_a_key_typed_does_not_spin(binary):
    with h.Session(binary) as s:
        h.to_menu(s)
        pid = s.pid()
        s.mouse(0, 39, 17)  # press on SALIR and hold
        s.wait_for("   SALIR al DOS")
        before = h.io_counters(pid)
        s.send_keys("z")  # a key now waits while the bar waits for the mouse
        h.settle(pid, before)
        used0, woke0, t0 = h.cpu_seconds(pid), h.wakeups(pid), time.monotonic()
        time.sleep(3.0)  # the measuring window
        used1, woke1, t1 = h.cpu_seconds(pid), h.wakeups(pid), time.monotonic()
        share = (used1 - used0) / (t1 - t0) * 100
        print(f"      held button, key waiting: {share:.4f} % CPU, {woke1 - woke0} wake-ups")
        assert share < 1.0 and woke1 - woke0 <= 5, (share, woke1 - woke0)
        s.mouse(3, 39, 17)
        assert s.exit_status() == 0, s.describe()


if __name__ == "__main__":
    h.main([idle_cpu_at_the_menu_is_below_one_percent,
            a_keystroke_that_changes_nothing_writes_almost_nothing,
            waiting_for_the_release_with_a_key_typed_does_not_spin])  # fmt: skip
