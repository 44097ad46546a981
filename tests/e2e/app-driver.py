#!/usr/bin/python3
"""Drives the application's windows as a user would, through the accessibility tree (AT-SPI), for guest-app.sh.

    app-driver.py tree                     every window's objects, one "role 'name' [states]" line each
    app-driver.py wait ROLE NAME LIMIT     waits up to LIMIT s for a showing object of that role and name
    app-driver.py press NAME LIMIT         waits up to LIMIT s for a showing, enabled push button, page tab or menu
                                           item of that name and presses it; prints "pressed <wall clock>"
    app-driver.py choose LABEL ITEM LIMIT  opens the combo box labelled LABEL with a click and clicks its entry ITEM
    app-driver.py items LABEL LIMIT        the entries of the combo box labelled LABEL, one a line, and the shown
                                           one as "current: <name>" last

Only the application named "Vidlark" is searched. Exits 0 when done, 1 with the reason on standard error when not.
"""
import subprocess
import sys
import time

import pyatspi

APPLICATION = "Vidlark"
# A tree larger than this is a runaway (a list of thousands of entries): the walk stops there.
MAX_OBJECTS = 5000


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == APPLICATION:
            return app
    return None


def walk(root):
    """Every object under root, breadth first, at most MAX_OBJECTS."""
    queue = [root]
    seen = 0
    while queue and seen < MAX_OBJECTS:
        node = queue.pop(0)
        seen += 1
        yield node
        try:
            count = node.childCount
        except Exception:
            continue
        for index in range(count):
            try:
                child = node.getChildAtIndex(index)
            except Exception:
                continue
            if child is not None:
                queue.append(child)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def role_of(node):
    return node.getRoleName()


def labelled(node, label):
    """Whether a label named `label` labels node: by the relation (a form's buddy) or, as a user reads a form, by
    standing beside it, the one control of its role among the label's siblings."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for index in range(relation.getNTargets()):
                target = relation.getTarget(index)
                if target is not None and target.name.rstrip(":") == label:
                    return True
    parent = node.parent
    if parent is None:
        return False
    siblings = [parent.getChildAtIndex(index) for index in range(parent.childCount)]
    siblings = [sibling for sibling in siblings if sibling is not None]
    beside = any(role_of(sibling) == "label" and sibling.name.rstrip(":") == label for sibling in siblings)
    alike = [sibling for sibling in siblings if role_of(sibling) == role_of(node)]
    return beside and len(alike) == 1


def find(predicate, limit):
    """The first showing object predicate accepts, waited for up to limit seconds."""
    deadline = time.monotonic() + limit
    while True:
        app = application()
        if app is not None:
            for node in walk(app):
                try:
                    if showing(node) and predicate(node):
                        return node
                except Exception:
                    continue  # an object that went away while it was looked at
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.25)


def press_action(node):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() in ("press", "click", "activate"):
            return action, index
    return (action, 0) if action.nActions > 0 else (None, None)


def command_tree():
    app = application()
    if app is None:
        print("no application named %s on the accessibility bus" % APPLICATION)
        return 1
    for node in walk(app):
        try:
            states = [pyatspi.stateToString(state) for state in node.getState().getStates()]
            print("%s '%s' [%s]" % (role_of(node), node.name, " ".join(states)))
        except Exception as error:
            print("(gone: %s)" % error)
    return 0


def command_wait(role, name, limit):
    if find(lambda node: role_of(node) == role and node.name == name, limit) is None:
        print("no showing %s '%s' within %g s" % (role, name, limit), file=sys.stderr)
        return 1
    return 0


def command_press(name, limit):
    def enabled_button(node):
        return (role_of(node) in ("push button", "page tab", "menu item") and node.name == name and
                node.getState().contains(pyatspi.STATE_ENABLED))

    button = find(enabled_button, limit)
    if button is None:
        print("no showing, enabled push button, page tab or menu item '%s' within %g s" % (name, limit),
              file=sys.stderr)
        return 1
    action, index = press_action(button)
    at = time.time()
    if action is None or not action.doAction(index):
        print("'%s' did not take its action" % name, file=sys.stderr)
        return 1
    print("pressed %.3f" % at)
    return 0


def click(node):
    """A click with xdotool at the middle of node, where the accessibility tree says it is on the screen."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        raise RuntimeError("'%s' has no place on the screen" % node.name)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True, timeout=20)


def command_choose(label, item, limit):
    combo = find(lambda node: role_of(node) == "combo box" and labelled(node, label), limit)
    if combo is None:
        print("no showing combo box labelled '%s' within %g s" % (label, limit), file=sys.stderr)
        return 1
    click(combo)
    # The open list's entries are showing; the closed one's are not.
    entry = find(lambda node: role_of(node) in ("list item", "menu item") and node.name == item, limit)
    if entry is None:
        print("the combo box labelled '%s' showed no entry '%s' within %g s" % (label, item, limit), file=sys.stderr)
        return 1
    click(entry)
    deadline = time.monotonic() + limit
    while combo.name != item:
        if time.monotonic() >= deadline:
            print("the combo box labelled '%s' shows '%s', not '%s'" % (label, combo.name, item), file=sys.stderr)
            return 1
        time.sleep(0.25)
    return 0


def command_items(label, limit):
    combo = find(lambda node: role_of(node) == "combo box" and labelled(node, label), limit)
    if combo is None:
        print("no showing combo box labelled '%s' within %g s" % (label, limit), file=sys.stderr)
        return 1
    # Qt puts the entries in the combo box's list, whether or not it is open.
    for node in walk(combo):
        if node is not combo and role_of(node) in ("list item", "menu item"):
            print(node.name)
    print("current: %s" % combo.name)
    return 0


def main(argv):
    try:
        if argv[1:] == ["tree"]:
            return command_tree()
        if len(argv) == 5 and argv[1] == "wait":
            return command_wait(argv[2], argv[3], float(argv[4]))
        if len(argv) == 4 and argv[1] == "press":
            return command_press(argv[2], float(argv[3]))
        if len(argv) == 5 and argv[1] == "choose":
            return command_choose(argv[2], argv[3], float(argv[4]))
        if len(argv) == 4 and argv[1] == "items":
            return command_items(argv[2], float(argv[3]))
    except Exception as error:  # the bus or the application went away
        print("%s failed: %s" % (" ".join(argv[1:]), error), file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
