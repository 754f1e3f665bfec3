#!/usr/bin/env python3
"""Prints the startup-notification messages that reach the root window, one a line, as a
launcher hears them (the _NET_STARTUP_INFO_BEGIN / _NET_STARTUP_INFO client messages of the
freedesktop.org startup-notification protocol, put together from their 20-byte pieces), until
SECONDS have passed. "ready" goes to standard error once it listens.

    startup_messages.py SECONDS      (the display is $DISPLAY)
"""
import ctypes
import select
import sys
import time

from x11_client import CLIENT_MESSAGE, ClientMessage, open_display, xlib


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    x11 = xlib()
    display = open_display(x11, "startup_messages.py")
    begin = x11.XInternAtom(display, b"_NET_STARTUP_INFO_BEGIN", 0)
    more = x11.XInternAtom(display, b"_NET_STARTUP_INFO", 0)
    # The messages go to the root window with PropertyChangeMask.
    x11.XSelectInput(display, x11.XDefaultRootWindow(display), 1 << 22)
    x11.XFlush(display)
    print("ready", file=sys.stderr, flush=True)
    end = time.monotonic() + float(sys.argv[1])
    pending = b""
    event = ClientMessage()
    while time.monotonic() < end:
        if not x11.XPending(display):
            select.select([x11.XConnectionNumber(display)], [], [], 0.1)
            continue
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type != CLIENT_MESSAGE or event.message_type not in (begin, more):
            continue
        if event.message_type == begin:
            pending = b""
        piece = ctypes.string_at(ctypes.addressof(event) + ClientMessage.data.offset, 20)
        pending += piece.split(b"\0")[0]
        if b"\0" in piece:
            print(pending.decode("utf-8", "replace"), flush=True)
            pending = b""


if __name__ == "__main__":
    main()
