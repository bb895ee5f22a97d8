"""Quillmere as a screen reader sees it over AT-SPI: the window and its menu bar, the tool
bar's five named buttons, the filter field, the server list as a tree table with named
columns, rows and cells, and the status line; a row selected, text typed and a tool bar
button pressed through AT-SPI act as the user's input does.
    quillmere.py QUILLMERE WRITEMESSAGE     (through run-atspi)"""
import os
import re
import shutil
import subprocess
import sys

import atspi
from atspi import check, wait_for

program, writemessage = sys.argv[1:3]
root = os.environ["KIT_TEST_ROOT"]

subprocess.run([writemessage, os.path.join(os.environ["XDG_CONFIG_HOME"], "Velloran-Prefs"),
                "int32:encoding=0", "bool:sock5=false"], check=True)
folder = os.path.join(root, "Quillmere")
os.makedirs(os.path.join(folder, "Trackers"))
os.makedirs(os.path.join(folder, "Bookmarks"))
shutil.copy(program, os.path.join(folder, "Quillmere"))
# Nothing listens there: the rows stay as they are.
for number in (1, 2):
    subprocess.run([writemessage, os.path.join(folder, "Trackers", "Tracker %d" % number),
                    "string:address=127.0.0.%d" % (60 + number)], check=True)

with atspi.Program([os.path.join(folder, "Quillmere")], os.path.join(root, "out.log"), "Quillmere"):
    app = atspi.application("Quillmere")
    frame = wait_for("the main window", lambda: atspi.find(app, "frame", "Tracker"))
    tree = wait_for("the server list with both trackers",
                    lambda: (lambda t: t if t and t.queryTable().nRows >= 2 else None)(
                        atspi.find(frame, "tree")))
    print("The tree as AT-SPI shows it:")
    atspi.dump(app)

    # The menu bar, its menus and items with their shortcuts.
    bar = atspi.find(frame, "menu bar")
    check(bar is not None, "no menu bar")
    menus = [item.name for item in atspi.children(bar)]
    check(menus == ["File", "Edit"], "menu bar items: %r" % menus)
    add = atspi.find(bar, "menu item", "Add New Tracker…")
    check(add is not None, "no Add New Tracker… item")
    check(add.queryAction().getKeyBinding(0) == "Ctrl+A",
          "Add New Tracker… shortcut: %r" % add.queryAction().getKeyBinding(0))
    check("enabled" in atspi.states(add), "Add New Tracker… is not enabled")
    file_menu = atspi.children(atspi.find(bar, "menu item", "File"))
    check(len(file_menu) == 1 and file_menu[0].getRoleName() == "popup menu",
          "File has no menu under it")

    # The tool bar's buttons, named by their tool tips.
    toolbar = atspi.find(frame, "tool bar")
    check(toolbar is not None, "no tool bar")
    buttons = [child.name for child in atspi.children(toolbar)
               if child.getRoleName() == "push button"]
    check(buttons == ["Connect", "Add New Tracker", "Refresh", "Delete Tracker", "Search Server"],
          "tool bar buttons: %r" % buttons)

    # The filter field: named by its label, editable, and text put in through AT-SPI.
    field = atspi.find(frame, "text", "Filter:")
    check(field is not None, "no Filter: field")
    check("editable" in atspi.states(field), "the filter field is not editable")
    events = atspi.Events("object:text-changed:insert", "object:state-changed:selected")
    field.queryEditableText().insertText(0, "Tracker", len("Tracker"))
    wait_for("the typed filter", lambda: field.queryText().getText(0, -1) == "Tracker")
    events.wait("the filter's text change", lambda kind, role, name, detail, data:
                kind == "object:text-changed:insert" and name == "Filter:" and data == "Tracker")

    # The list: a tree table with named columns, rows and cells.
    table = tree.queryTable()
    headers = [table.getColumnDescription(column) for column in range(table.nColumns)]
    for name in ("Name", "Address", "Port", "Users", "Description"):
        check(name in headers, "no column %s in %r" % (name, headers))
    name_column = headers.index("Name")
    names = [table.getAccessibleAt(row, name_column).name for row in range(table.nRows)]
    check(sorted(names) == ["Tracker 1", "Tracker 2"], "rows: %r" % names)
    first = table.getAccessibleAt(0, 0)
    check("expandable" in atspi.states(first), "a tracker row does not open")
    check("collapsed" in atspi.states(first), "a tracker row is open")
    address = table.getAccessibleAt(names.index("Tracker 2"), headers.index("Address"))
    check(address.name == "127.0.0.62", "Tracker 2's address: %r" % address.name)

    # Selecting a row through AT-SPI selects it in the list.
    row = names.index("Tracker 2")
    check(table.addRowSelection(row), "the row selection was refused")
    wait_for("the selected row", lambda: table.isRowSelected(row)
             and "selected" in atspi.states(table.getAccessibleAt(row, name_column)))
    check(not table.isRowSelected(1 - row), "the other row is selected too")
    events.wait("the row's selection told", lambda kind, role, name, detail, data:
                kind == "object:state-changed:selected" and role == "table cell" and detail == 1)

    # The status line.
    status = wait_for("the status line", lambda: atspi.find(frame, "label"))
    check(re.match(r"\d+ (servers?|items?)  \( .+ \)$", status.name), "status line: %r" % status.name)

    # Pressing a tool bar button through AT-SPI opens the dialog its click opens.
    button = atspi.find(toolbar, "push button", "Add New Tracker")
    check(button.queryAction().getName(0) == "Press", "button action: %r" % button.queryAction().getName(0))
    button.queryAction().doAction(0)
    dialog = wait_for("the Add Tracker window", lambda: atspi.find(app, "dialog", "Add Tracker", limit=50))
    print("After pressing Add New Tracker:")
    atspi.dump(dialog)
    check(atspi.find(dialog, "push button") is not None, "the dialog has no buttons")
print("PASS")
