#!/usr/bin/python3
"""Drives the real executable through its accessibility tree, as a screen reader user would.

Widgets are found by role and name only, never by position. Runs inside run_session.sh, which
provides the display, the session bus and the accessibility bus.
Usage: journeys.py EXECUTABLE [unittest arguments...]
"""
import datetime
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import pyatspi
from gi.repository import GLib

# pyatspi's wrappers call deprecated names of the library underneath on every use.
warnings.simplefilter("ignore", DeprecationWarning)

EXE = sys.argv.pop(1)
TIMEOUT = float(os.environ.get("QUORVIN_A11Y_TIMEOUT", "60"))

# Roles of the controls a user operates or reads as a whole: each must carry a name.
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "password text",
    "spin button", "slider", "table", "tree table", "page tab", "menu item", "dialog",
}
MAIN_WINDOW = "Quorvin Time Tracker - Quorvin Software"
DOWN = 0xFF54  # X keysyms
RIGHT = 0xFF53
RETURN = 0xFF0D
ESCAPE = 0xFF1B
SPACE = 0x20


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls `probe` until it gives something truthy; the tree changes under us, so errors retry."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            result = probe()
            if result:
                return result
        except Exception as error:  # a window closing while it is read
            last_error = error
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}" + (f" ({last_error})" if last_error else ""))


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def named(root, name):
    """The showing node of that name, whatever its role (charts are drawn views, not standard controls)."""
    for node in walk(root):
        if node.name == name and showing(node):
            return node
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "click", "activate", "toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    raise AssertionError(f"{node.getRoleName()} '{node.name}' cannot be pressed: {names}")


def keys(*names):
    """Presses keys as a keyboard user does, for example keys("Tab") or keys("ctrl+space")."""
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def wait_focused(name, node):
    wait_for(f"the focus on {name}", lambda: focused(node))


def set_text(node, text):
    node.queryEditableText().setTextContents(text)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def focus(node):
    node.queryComponent().grabFocus()
    wait_for(f"focus on '{node.name}'", lambda: node.getState().contains(pyatspi.STATE_FOCUSED))


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def expanded(node):
    return node.getState().contains(pyatspi.STATE_EXPANDED)


class EventLog:
    """The accessibility events of one process, gathered while the bus is pumped."""

    KINDS = ("object:property-change", "object:text-changed", "object:visible-data-changed",
             "object:selection-changed", "object:state-changed")

    def __init__(self, pid):
        self.pid = pid
        self.events = []
        pyatspi.Registry.registerEventListener(self._on_event, *self.KINDS)

    def _on_event(self, event):
        try:
            if event.host_application.get_process_id() == self.pid:
                self.events.append((event.type, event.source.getRoleName(), event.source.name))
        except Exception:  # a source that went away meanwhile
            pass

    def pump(self, seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._on_event, *self.KINDS)

    def about(self, role, name):
        return [event for event in self.events if event[1] == role and event[2] == name]


def unnamed_controls(root):
    """The visible controls that a screen reader would announce without a name."""
    found = []
    for node in walk(root):
        role = node.getRoleName()
        if role in NAMED_ROLES and showing(node) and not node.name.strip():
            parent = node.parent
            found.append(f"{role} in {parent.getRoleName()} '{parent.name}'")
    return found


class Session:
    """One run of the executable, found on the accessibility bus by its process id."""

    def __init__(self, *args):
        self.process = subprocess.Popen([EXE, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = wait_for(f"the application of {args}", self._find_app)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def window(self, name, roles=("dialog", "frame", "alert", "filler")):
        def probe():
            for i in range(self.app.childCount):
                window = self.app.getChildAtIndex(i)
                if window is not None and window.name == name and window.getRoleName() in roles:
                    if showing(window) or window.getState().contains(pyatspi.STATE_VISIBLE):
                        return window
            return None

        return wait_for(f"the window '{name}'", probe)

    def activate(self, title):
        """Gives the window the keyboard, as a window manager would when it opens (there is none here)."""
        subprocess.run(
            ["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", str(self.process.pid),
             "--name", "^" + re.escape(title) + "$", "windowfocus", "--sync"],
            check=True, stdout=subprocess.DEVNULL, timeout=TIMEOUT,
        )

    def box(self, title):
        """A message box by its title, with its text (the labels, in order)."""
        box = self.window(title, roles=("alert", "dialog"))
        texts = [node.name for node in walk(box) if node.getRoleName() == "label" and node.name]
        return box, "\n".join(texts)

    def answer(self, title, button):
        box, text = self.box(title)
        press(wait_for(f"the button '{button}'", lambda: find(box, "push button", button)))
        return text

    def finish(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        finally:
            if self.process.poll() is None:
                self.process.kill()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Journeys(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.folder.name, "data.db")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run([EXE, "--database", self.db, "--smoke-test"], check=True, env=env, timeout=TIMEOUT)
        self.sql(
            "INSERT INTO projects (name, reference, rate_cents, currency, active, notes, created_at, updated_at)"
            " VALUES ('Acme Ltd', 'M-1042', 15000, 'USD', 1, '', ?1, ?1),"
            " ('Birch & Partners', '', 9500, 'EUR', 1, '', ?1, ?1)",
            ("2024-05-06T09:00:00+00:00",),
        )
        self.sessions = []

    def tearDown(self):
        for session in self.sessions:
            session.close()
        self.folder.cleanup()

    def sql(self, statement, parameters=()):
        with sqlite3.connect(self.db) as connection:
            rows = connection.execute(statement, parameters).fetchall()
        connection.close()
        return rows

    def launch(self, *args):
        session = Session("--database", self.db, *args)
        self.sessions.append(session)
        return session

    def start_timer_row(self):
        self.sql(
            "INSERT INTO active_timer (singleton_id, project_id, started_at, category, notes, billable)"
            " VALUES (1, 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-65 seconds'), 'Drafting', '', 1)"
        )

    def test_quick_start(self):
        context = os.path.join(self.folder.name, "Engagement letter.docx")
        session = self.launch("--quick-start", "--context", context)
        window = session.window("Start timer - Quorvin Time Tracker", roles=("dialog",))
        self.assertEqual(unnamed_controls(window), [])

        project = find(window, "combo box", "Project")
        category = find(window, "text", "Category")
        notes = find(window, "text", "Notes")
        billable = find(window, "check box", "Billable")
        for control in (project, category, notes, billable):
            self.assertIsNotNone(control, "\n".join(f"{n.getRoleName()} '{n.name}'" for n in walk(window)))
        self.assertEqual(text_of(notes), f"Working on: {context}")

        # The second project, chosen with the keyboard as a screen reader user does.
        project.queryComponent().grabFocus()
        wait_for("focus on the project list", lambda: project.getState().contains(pyatspi.STATE_FOCUSED))
        pyatspi.Registry.generateKeyboardEvent(DOWN, None, pyatspi.KEY_SYM)
        set_text(category, "Drafting")
        set_text(notes, "Engagement letter, second draft")
        press(find(window, "push button", "Start timer"))

        self.assertEqual(session.answer("Timer started", "OK"), "Timer started for Birch & Partners.")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(
            self.sql("SELECT project_id, category, notes, billable FROM active_timer"),
            [(2, "Drafting", "Engagement letter, second draft", 1)],
        )

    def test_quick_start_escape_closes_the_open_list_first(self):
        session = self.launch("--quick-start")
        window = session.window("Start timer - Quorvin Time Tracker", roles=("dialog",))
        project = find(window, "combo box", "Project")
        category = find(window, "text", "Category")
        set_text(category, "Drafting")
        focus(project)
        press(project)  # opens the list of projects
        wait_for("the project list open", lambda: expanded(project))
        key(ESCAPE)
        wait_for("the project list closed", lambda: not expanded(project))
        time.sleep(1)  # an Escape that reached the window would have closed it by now
        self.assertIsNone(session.process.poll(), "the quick start closed with the list")
        self.assertEqual(text_of(category), "Drafting")

        focus(category)
        key(ESCAPE)
        self.assertEqual(session.finish(), 0)
        self.assertEqual(self.sql("SELECT COUNT(*) FROM active_timer"), [(0,)])

    def test_quick_stop_answered_no_keeps_the_timer(self):
        self.start_timer_row()
        session = self.launch("--quick-stop")
        text = session.answer("Stop active timer", "No")
        self.assertRegex(text, r"^Stop the timer for Acme Ltd\?\n*Elapsed: 00:01:0\d$")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(len(self.sql("SELECT * FROM active_timer")), 1)
        self.assertEqual(self.sql("SELECT COUNT(*) FROM time_entries"), [(0,)])

    def test_quick_stop_answered_yes_saves_the_entry(self):
        self.start_timer_row()
        session = self.launch("--quick-stop")
        session.answer("Stop active timer", "Yes")
        self.assertRegex(session.answer("Timer saved", "OK"), r"^Saved 00:01:0\d for Acme Ltd\.$")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(self.sql("SELECT * FROM active_timer"), [])
        self.assertEqual(self.sql("SELECT project_id, category FROM time_entries"), [(1, "Drafting")])

    def test_idle_question_answered_by_keyboard_discards_the_idle_time(self):
        # The timer ran for two hours; nobody has touched this session's display for a minute.
        launched = time.time()
        self.sql(
            "INSERT OR REPLACE INTO settings (key, value)"
            " VALUES ('idle_minutes', '1'), ('idle_action', 'ask')"
        )
        self.sql(
            "INSERT INTO active_timer (singleton_id, project_id, started_at, category, notes, billable)"
            " VALUES (1, 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-7200 seconds'), 'Drafting', '', 1)"
        )
        session = self.launch()
        # The title names the running timer, as window switchers announce it.
        title_end = " Acme Ltd  [M-1042] - Quorvin Time Tracker - Quorvin Software"
        window = wait_for(
            "the running window",
            lambda: next((node for node in walk(session.app)
                          if node.getRoleName() == "frame" and node.name.endswith(title_end)), None),
        )
        self.assertRegex(window.name, r"^0[12]:\d\d:\d\d ")
        # The idle watch looks every ten seconds; the question comes after a minute without input.
        box = wait_for(
            "the idle question",
            lambda: next((node for node in walk(session.app)
                          if node.getRoleName() in ("alert", "dialog") and node.name == "Idle timer"
                          and showing(node)), None),
            timeout=TIMEOUT + 120,
        )
        self.assertEqual(unnamed_controls(box), [])
        texts = [node.name for node in walk(box) if node.getRoleName() == "label" and node.name]
        self.assertEqual(len(texts), 1, texts)
        self.assertRegex(texts[0], r"^No input since \d\d:\d\d \((\d+) minutes?\)\.$")
        buttons = [node.name for node in walk(box) if node.getRoleName() == "push button"]
        self.assertEqual(buttons, ["Keep idle time", "Discard idle time", "Stop & save"])

        # Reached and answered with the keyboard alone.
        discard = find(box, "push button", "Discard idle time")
        discard.queryComponent().grabFocus()
        wait_for("focus on 'Discard idle time'", lambda: discard.getState().contains(pyatspi.STATE_FOCUSED))
        pyatspi.Registry.generateKeyboardEvent(SPACE, None, pyatspi.KEY_SYM)
        wait_for("the status line", lambda: find(window, "label", "Timer saved as entry 1"))
        self.assertEqual(self.sql("SELECT * FROM active_timer"), [])
        answered = time.time()
        [(duration,)] = self.sql("SELECT duration_seconds FROM time_entries")
        # The entry ends at the last input, a minute or more before the answer ("Stop & save" would
        # have ended it at the answer).
        self.assertLessEqual(duration, 7200 + (answered - launched) - 59)

    def select_tab(self, window, name):
        tabs = find(window, "page tab list")
        page = wait_for(f"the tab '{name}'", lambda: find(tabs, "page tab", name))
        press(page)
        # The tab list is named after its current tab.
        wait_for(f"the tab '{name}' selected", lambda: tabs.name == name)

    def test_choices_and_the_elapsed_time_are_heard(self):
        session = self.launch()
        window = session.window(MAIN_WINDOW, roles=("frame",))
        session.activate(MAIN_WINDOW)

        # A choice list says which choice it holds, as text and as its place in the list.
        project = find(window, "combo box", "Project")
        wait_for("the timer bar's project", lambda: text_of(project) == "Acme Ltd  [M-1042]")
        self.assertEqual(project.queryValue().currentValue, 0)
        self.select_tab(window, "Reports")
        self.assertEqual(text_of(find(window, "combo box", "Grouping")), "Detailed")
        self.assertEqual(text_of(find(window, "combo box", "Project filter")), "All projects")

        # The elapsed time is read by its name, with the time as its text and description, and is
        # not announced at every tick.
        elapsed = find(window, "label", "Elapsed time")
        self.assertEqual(text_of(elapsed), "00:00:00")
        self.assertEqual(elapsed.description, "00:00:00")
        log = EventLog(session.process.pid)
        try:
            log.pump(1)  # the application hears of the listener
            focus(project)
            key(DOWN)
            wait_for("the second project", lambda: text_of(project) == "Birch & Partners  [no reference]")
            self.assertEqual(project.queryValue().currentValue, 1)
            log.pump(1)
            # The listener hears events: the project list's text changing (the window opens with the
            # focus already on the project list, so there may be no focus event).
            self.assertTrue(log.events)

            self.start_timer_row()
            wait_for("the running timer", lambda: text_of(elapsed).startswith("00:01:"))
            log.events.clear()
            log.pump(3)
            self.assertEqual(log.about("label", "Elapsed time"), [])
            self.assertRegex(text_of(elapsed), r"^00:01:\d\d$")
            self.assertEqual(elapsed.description, text_of(elapsed))
        finally:
            log.close()

    def test_date_view_follows_the_keyboard_and_the_toggle_action(self):
        session = self.launch()
        window = session.window(MAIN_WINDOW, roles=("frame",))
        session.activate(MAIN_WINDOW)
        self.select_tab(window, "Time entries")
        today = datetime.date.today()
        monday = today - datetime.timedelta(days=today.weekday())
        today_view = find(window, "radio button", "Today")
        week_view = find(window, "radio button", "Week")
        date_from = find(today_view.parent, "text", "From")

        set_text(date_from, "2000-01-01")
        press(today_view)  # its only action: Toggle
        wait_for("Today's dates", lambda: text_of(date_from) == today.isoformat())
        self.assertTrue(checked(today_view))

        set_text(date_from, "2000-01-01")
        focus(today_view)
        key(RIGHT)
        wait_for("the Week view", lambda: checked(week_view))
        wait_for("this week's dates", lambda: text_of(date_from) == monday.isoformat())

    def test_main_window(self):
        session = self.launch()
        window = session.window("Quorvin Time Tracker - Quorvin Software", roles=("frame",))
        unnamed = {}
        for tab in ("Overview", "Time entries", "Projects", "Reports", "Settings & data"):
            self.select_tab(window, tab)
            unnamed[tab] = wait_for(f"a settled '{tab}'", lambda: [unnamed_controls(window)])[0]
        self.assertEqual(unnamed, {tab: [] for tab in unnamed})

        # Projects: a new project through its dialog.
        self.select_tab(window, "Projects")
        press(find(window, "push button", "New project"))
        dialog = session.window("New project", roles=("dialog",))
        self.assertEqual(unnamed_controls(dialog), [])
        set_text(find(dialog, "text", "Client / project name"), "Cobalt Mining")
        set_text(find(dialog, "text", "Matter / reference"), "CM-7")
        set_text(find(dialog, "text", "Billing rate"), "120")
        set_text(find(dialog, "text", "Currency"), "zar")
        press(find(dialog, "push button", "Save project"))
        wait_for("the new project in the table", lambda: find(window, "table cell", "Cobalt Mining"))
        self.assertEqual(
            self.sql("SELECT reference, rate_cents, currency FROM projects WHERE name = 'Cobalt Mining'"),
            [("CM-7", 12000, "ZAR")],
        )

        # Time entries: an entry added by hand, for the first project of the list.
        self.select_tab(window, "Time entries")
        press(find(window, "push button", "Add entry"))
        dialog = session.window("Add time entry", roles=("dialog",))
        self.assertEqual(unnamed_controls(dialog), [])
        set_text(find(dialog, "text", "Hours"), "2.5")
        set_text(find(dialog, "text", "Category"), "Review")
        set_text(find(dialog, "text", "Notes"), "Contract review")
        press(find(dialog, "push button", "Save entry"))
        wait_for("the new entry in the table", lambda: find(window, "table cell", "Contract review"))
        self.assertEqual(
            self.sql("SELECT project_id, duration_seconds, category FROM time_entries"), [(1, 9000, "Review")]
        )

        # Reports: this month's report holds the entry.
        self.select_tab(window, "Reports")
        press(find(window, "push button", "Run report"))
        wait_for(
            "the report summary",
            lambda: find(window, "label", "2.50 h total | 2.50 h billable | USD 375.00"),
        )

        # The charts say their figures in words: the Overview's week and the report's days.
        today = datetime.date.today()
        self.select_tab(window, "Overview")
        week = wait_for("the week chart", lambda: named(window, "This week by day"))
        wait_for("the week chart's words", lambda: "(today) 2.50 h (" in week.description)
        self.select_tab(window, "Reports")
        press(wait_for("the Chart button", lambda: named(window, "Chart")))
        chart = wait_for("the report chart", lambda: named(window, "Report chart"))
        month = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()[today.month - 1]
        self.assertEqual(
            chart.description, f"Hours per day, {today.year}: {month} {today.day} 2.50 h (billable 2.50 h)"
        )
        self.assertTrue(named(window, "Export chart"))

        # Settings & data: a new default rate, saved.
        self.select_tab(window, "Settings & data")
        set_text(find(window, "text", "Default billing rate"), "95")
        press(find(window, "push button", "Save settings"))
        self.assertEqual(session.answer("Settings", "OK"), "Settings were saved.")
        wait_for("the status line", lambda: find(window, "label", "Settings saved"))
        self.assertEqual(self.sql("SELECT value FROM settings WHERE key = 'default_rate'"), [("95",)])


    def test_timer_bar_by_keyboard_only(self):
        session = self.launch()
        window = session.window(MAIN_WINDOW, roles=("frame",))
        session.activate(MAIN_WINDOW)
        project = find(window, "combo box", "Project")
        project.queryComponent().grabFocus()
        wait_focused("the project list", project)
        keys("Down")  # the second project
        # Tab crosses the bar from left to right; a text field reached by Tab has its text selected.
        keys("Tab")
        wait_focused("the category", find(window, "text", "Category"))
        type_text("Drafting")
        keys("Tab")
        wait_focused("the notes", find(window, "text", "Notes"))
        type_text("Board minutes")
        keys("Tab")
        billable = find(window, "check box", "Billable")
        wait_focused("Billable", billable)
        keys("space")
        wait_for("Billable cleared", lambda: not billable.getState().contains(pyatspi.STATE_CHECKED))
        keys("Tab")
        wait_focused("Start timer", find(window, "push button", "Start timer"))
        keys("space")
        wait_for("the timer", lambda: self.sql("SELECT project_id, category, notes, billable FROM active_timer"))
        self.assertEqual(
            self.sql("SELECT project_id, category, notes, billable FROM active_timer"),
            [(2, "Drafting", "Board minutes", 0)],
        )
        # Ctrl+Space stops it from anywhere in the window.
        keys("ctrl+space")
        wait_for("the saved entry", lambda: find(window, "label", "Timer saved as entry 1"))
        self.assertEqual(self.sql("SELECT project_id, category FROM time_entries"), [(2, "Drafting")])
        self.assertEqual(self.sql("SELECT * FROM active_timer"), [])

    def test_entry_dialog_by_keyboard_only(self):
        session = self.launch()
        window = session.window(MAIN_WINDOW, roles=("frame",))
        session.activate(MAIN_WINDOW)
        notes = find(window, "text", "Notes")
        notes.queryComponent().grabFocus()
        wait_focused("the timer bar's notes", notes)
        keys("ctrl+n")
        dialog = session.window("Add time entry", roles=("dialog",))
        session.activate("Add time entry")
        date = find(dialog, "text", "Date (YYYY-MM-DD)")
        wait_focused("the project list", find(dialog, "combo box", "Project"))
        keys("Tab")
        wait_focused("the date", date)
        type_text("2024-02-30")
        keys("Tab")
        type_text("1.5")
        keys("Tab")
        type_text("Review")
        keys("Tab", "Tab")  # past Billable into the notes
        wait_focused("the notes", find(dialog, "text", "Notes"))
        type_text("Call with counsel")
        keys("Tab", "Tab")  # past Cancel
        wait_focused("Save entry", find(dialog, "push button", "Save entry"))
        keys("space")
        # The store's message; Return closes the box and the focus is back on the date, selected.
        self.assertEqual(session.box("Could not save entry")[1], "Enter a valid date in YYYY-MM-DD format.")
        session.activate("Could not save entry")
        keys("Return")
        session.activate("Add time entry")
        wait_focused("the date after the error", date)
        type_text("2024-02-29")
        keys("Tab", "Tab", "Tab", "Tab", "Tab", "Tab")
        wait_focused("Save entry", find(dialog, "push button", "Save entry"))
        keys("space")
        # Saved outside the week shown: the status line says so.
        wait_for(
            "the status line",
            lambda: find(window, "label", "Entry 1 saved for 2024-02-29, outside the dates shown"),
        )
        self.assertEqual(
            self.sql("SELECT project_id, entry_date, duration_seconds, category, notes FROM time_entries"),
            [(1, "2024-02-29", 5400, "Review", "Call with counsel")],
        )


if __name__ == "__main__":
    unittest.main(verbosity=2)
