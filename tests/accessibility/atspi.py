"""Helpers for the accessibility tests: find a program on the accessibility bus, wait for
objects, print the tree. Waits poll the bus until a deadline; nothing sleeps a fixed time."""
import sys
import time

import pyatspi


class Timeout(Exception):
    pass


def wait_for(what, find, seconds=20.0):
    """Calls find until it returns something true, for at most seconds; returns that."""
    deadline = time.monotonic() + seconds
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = find()
            if found:
                return found
        except Exception as error:  # objects may vanish while we look
            last_error = error
        time.sleep(0.05)
    raise Timeout("timed out waiting for %s%s" % (what, ": %r" % last_error if last_error else ""))


def application(name, seconds=30.0):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        return None

    return wait_for("application %s on the bus" % name, find, seconds)


def children(node):
    result = []
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            result.append(child)
    return result


def walk(node, depth=0, limit=400):
    """Yields (depth, node) for node and its descendants, at most limit children per node."""
    yield depth, node
    for index, child in enumerate(children(node)):
        if index >= limit:
            break
        yield from walk(child, depth + 1, limit)


def states(node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def describe(node):
    text = ""
    try:
        iface = node.queryText()
        text = " text=%r" % iface.getText(0, -1)
    except NotImplementedError:
        pass
    value = ""
    try:
        value = " value=%s" % node.queryValue().currentValue
    except NotImplementedError:
        pass
    return "%s %r%s%s [%s]" % (node.getRoleName(), node.name, text, value,
                               " ".join(sorted(states(node))))


def dump(node, limit=8, out=sys.stdout):
    for depth, child in walk(node, limit=limit):
        print("  " * depth + describe(child), file=out)


def find(node, role=None, name=None, limit=400):
    for _, child in walk(node, limit=limit):
        if (role is None or child.getRoleName() == role) and (name is None or child.name == name):
            return child
    return None


def find_all(node, role=None, name=None, limit=400):
    return [child for _, child in walk(node, limit=limit)
            if (role is None or child.getRoleName() == role) and (name is None or child.name == name)]


class Program:
    """A program started for a check, ended (by its process id) when the check ends."""

    def __init__(self, argv, log, name):
        import subprocess

        self.name = name
        self.log_path = log
        self.log = open(log, "w")
        self.argv = argv
        self.process = subprocess.Popen(argv, stdout=self.log, stderr=subprocess.STDOUT)
        # A virtual display that has just started sometimes refuses the first client: the
        # program is started again, a few times at most, when it ends for that reason.
        for attempt in range(3):
            try:
                self.process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                break
            self.log.flush()
            with open(log) as output:
                if "could not connect to display" not in output.read():
                    break
            print("The display refused the program; starting it again.")
            self.process = subprocess.Popen(argv, stdout=self.log, stderr=subprocess.STDOUT)

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        import subprocess

        if error is not None:
            try:
                print("The program's tree when the check failed:")
                dump(application(self.name, 5))
            except Exception as problem:
                print("(no tree: %r)" % problem)

        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        if error is not None:
            with open(self.log_path) as log:
                print("The program's output:\n" + log.read()[-4000:])
        return False


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Events:
    """Records the events of the kinds given (as "object:selection-changed") with their
    sources' roles and names; wait looks through them, running the bus's main loop."""

    def __init__(self, *kinds):
        self.seen = []
        self.kinds = kinds
        for kind in kinds:
            pyatspi.Registry.registerEventListener(self._record, kind)

    def _record(self, event):
        try:
            self.seen.append((event.type, event.source.getRoleName(), event.source.name,
                              event.detail1, str(event.any_data)))
        except Exception:
            self.seen.append((event.type, None, None, event.detail1, None))

    def clear(self):
        self.seen = []

    def wait(self, what, matches, seconds=20.0):
        from gi.repository import GLib

        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            for event in self.seen:
                if matches(*event):
                    return event
            context.iteration(False) or time.sleep(0.02)
        raise Timeout("timed out waiting for the event: %s; seen: %r" % (what, self.seen[-20:]))
