#!/usr/bin/env python3
"""Asks an X window to close, as a window manager's close box does: the client message
WM_PROTOCOLS / WM_DELETE_WINDOW. The end-to-end tests run on a bare X server, with no window
manager to press the close box for them.

    close_window.py WINDOW-ID      (the display is $DISPLAY)
"""
import ctypes
import sys

from x11_client import CLIENT_MESSAGE, ClientMessage, open_display, xlib


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    x11 = xlib()
    display = open_display(x11, "close_window.py")
    window = int(sys.argv[1], 0)
    event = ClientMessage()
    event.type = CLIENT_MESSAGE
    event.window = window
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
