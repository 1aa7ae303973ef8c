#!/usr/bin/python3
# Asks a window to close as a window manager's close button does: a
# WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
# Usage: close_window.py TITLE TIMEOUT_SECONDS  (uses $DISPLAY)
# Exit 0 once the message was sent, 1 when no such window appeared in time.
import sys
import time

from Xlib import X, display, protocol


def find(node, title):
    try:
        name = node.get_wm_name()
    except Exception:
        name = None
    if name == title:
        return node
    try:
        children = node.query_tree().children
    except Exception:
        return None
    for child in children:
        found = find(child, title)
        if found is not None:
            return found
    return None


def main():
    title, timeout = sys.argv[1], float(sys.argv[2])
    d = display.Display()
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    deadline = time.time() + timeout
    while time.time() < deadline:
        window = find(d.screen().root, title)
        if window is not None:
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            d.flush()
            return 0
        time.sleep(0.2)
    return 1


if __name__ == "__main__":
    sys.exit(main())
