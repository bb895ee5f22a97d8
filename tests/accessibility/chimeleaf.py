"""Chimeleaf as a screen reader sees it over AT-SPI: the event list as a table with named
columns and cells, the Sound File: menu field with its menu, the Play and Stop buttons and
the menu bar; a row selected, a sound chosen from the menu field's menu and an item of the
menu bar chosen through AT-SPI act as the user's input does, and the alert that opens is
seen as an alert with its text and its button, which AT-SPI presses.
    chimeleaf.py CHIMELEAF     (through run-atspi)"""
import os
import subprocess
import sys

import pyatspi

import atspi
from atspi import check, wait_for

program = sys.argv[1]
root = os.environ["KIT_TEST_ROOT"]


def table_with_rows(frame):
    table = atspi.find(frame, "table")
    return table if table is not None and table.queryTable().nRows >= 2 else None


with atspi.Program([program], os.path.join(root, "out.log"), "Chimeleaf"):
    app = atspi.application("Chimeleaf")
    frame = wait_for("the main window", lambda: atspi.find(app, "frame", "Chimeleaf"))
    events = wait_for("the event list", lambda: table_with_rows(frame))
    print("The tree as AT-SPI shows it:")
    atspi.dump(app)

    # The event list: named columns, rows with their cells' texts.
    table = events.queryTable()
    headers = [table.getColumnDescription(column) for column in range(table.nColumns)]
    check("Event" in headers and "Sound" in headers, "columns: %r" % headers)
    event_column = headers.index("Event")
    sound_column = headers.index("Sound")
    names = [table.getAccessibleAt(row, event_column).name for row in range(table.nRows)]
    check("Beep" in names, "rows: %r" % names)
    beep = names.index("Beep")

    # The controls under the list.
    field = atspi.find(frame, "combo box", "Sound File:")
    check(field is not None, "no Sound File: field")
    menu = atspi.children(field)
    check(len(menu) == 1 and menu[0].getRoleName() == "popup menu", "the field has no menu")
    sounds = [item for item in atspi.children(menu[0]) if item.name.endswith(".oga")]
    check(len(sounds) > 0, "no sounds in the menu: %r" % [i.name for i in atspi.children(menu[0])])
    for name in ("<none>", "Other…"):
        check(atspi.find(menu[0], "menu item", name) is not None, "no %s item" % name)
    for name in ("Play", "Stop"):
        check(atspi.find(frame, "push button", name) is not None, "no %s button" % name)

    # Focus moves are told: the Play button takes the focus.
    events = atspi.Events("object:state-changed:focused", "object:selection-changed",
                          "object:state-changed:selected", "object:state-changed:showing")
    play = atspi.find(frame, "push button", "Play")
    actions = play.queryAction()
    names = [actions.getName(index) for index in range(actions.nActions)]
    check("SetFocus" in names, "Play's actions: %r" % names)
    actions.doAction(names.index("SetFocus"))
    events.wait("Play focused", lambda kind, role, name, detail, data:
                kind == "object:state-changed:focused" and name == "Play" and detail == 1)
    wait_for("Play's focused state", lambda: "focused" in atspi.states(play))

    # Selecting the Beep row, then choosing a sound in the field's menu, gives Beep that
    # sound, as a click on the row and on the item would.
    check(table.addRowSelection(beep), "the row selection was refused")
    wait_for("the selected row", lambda: table.isRowSelected(beep))
    events.wait("the list's selection", lambda kind, role, name, detail, data:
                kind == "object:selection-changed" and role == "table"
                or kind == "object:state-changed:selected" and role == "table cell" and detail == 1)
    print("Events seen: %r" % events.seen)
    sound = sounds[0].name
    # The window enables the field for the selected event once it has seen the selection.
    wait_for("the sound menu enabled", lambda: "enabled" in atspi.states(sounds[0]))
    sounds[0].queryAction().doAction(0)
    try:
        wait_for("Beep's new sound", lambda: table.getAccessibleAt(beep, sound_column).name == sound)
    except Exception:
        print("The menu has %d items, the first %r %r; Beep's sound is %r" % (
            menu[0].childCount, sounds[0].name, atspi.states(sounds[0]),
            table.getAccessibleAt(beep, sound_column).name))
        raise
    check(sounds[0].queryAction().getName(0) == "Press", "menu item action")
    wait_for("the chosen sound marked", lambda: "checked" in atspi.states(sounds[0]))

    # A menu opened with the pointer is told: the menu shows, its item takes the focus;
    # Escape closes it.
    bar = atspi.find(frame, "menu bar")
    title = atspi.find(bar, "menu item", "File")
    box = title.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    events.clear()
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)
    events.wait("the File menu shown", lambda kind, role, name, detail, data:
                kind == "object:state-changed:showing" and role == "popup menu"
                and name == "File" and detail == 1)
    events.wait("the File item focused", lambda kind, role, name, detail, data:
                kind == "object:state-changed:focused" and role == "menu item" and name == "File")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the File menu closed",
             lambda: atspi.find(app, "popup menu", "File", limit=50) is None
             or all(child.getRoleName() != "popup menu" for child in atspi.children(app)))

    # File ▸ Remove Event on the system beep opens an alert; AT-SPI sees its text and
    # presses its button.
    quit_item = atspi.find(bar, "menu item", "Quit")
    check(quit_item.queryAction().getKeyBinding(0) == "Ctrl+Q",
          "Quit's shortcut: %r" % quit_item.queryAction().getKeyBinding(0))
    atspi.find(bar, "menu item", "Remove Event").queryAction().doAction(0)
    alert = wait_for("the alert", lambda: atspi.find(app, "alert", limit=50))
    print("The alert:")
    atspi.dump(alert)
    check(alert.name == "This is a system beep event.", "alert name: %r" % alert.name)
    ok = atspi.find(alert, "push button", "OK")
    check(ok is not None, "the alert has no OK button")
    ok.queryAction().doAction(0)
    wait_for("the alert to close", lambda: atspi.find(app, "alert", limit=50) is None)
    check(table.getAccessibleAt(beep, event_column).name == "Beep", "the Beep row went")
print("PASS")
