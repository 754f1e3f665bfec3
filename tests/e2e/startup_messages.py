#!/usr/bin/env python3
"""Prints the startup-notification messages that reach the root window, one a line, as a
launcher hears them (the _NET_STARTUP_INFO_BEGIN / _NET_STARTUP_INFO client messages of the
freedesktop.org startup-notification protocol, put together from their 20-byte pieces), until
SECONDS have passed. "ready" goes to standard error once it listens.

    startup_messages.py SECONDS      (the display is $DISPLAY)
"""
import ctypes
import ctypes.util
import select
import sys
import time


class ClientMessage(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent; its data are 20 bytes here, laid
    # out as the union's five longs.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 20)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("startup_messages.py: cannot open the display")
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
        if event.type != 33 or event.message_type not in (begin, more):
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
