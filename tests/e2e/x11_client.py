"""What the end-to-end tests' little X clients share: Xlib through ctypes, with the calls they
make declared, and the client-message event both send or read."""
import ctypes
import ctypes.util
import sys

CLIENT_MESSAGE = 33  # the event type


class ClientMessage(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent (24 longs), so XNextEvent may write a
    # whole event into it.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def xlib():
    """libX11 with the argument and result types of the calls the tests make."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    display, window = ctypes.c_void_p, ctypes.c_ulong
    x11.XOpenDisplay.restype = display
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [display, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = window
    x11.XDefaultRootWindow.argtypes = [display]
    x11.XSelectInput.argtypes = [display, window, ctypes.c_long]
    x11.XSendEvent.argtypes = [display, window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XPending.argtypes = [display]
    x11.XNextEvent.argtypes = [display, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [display]
    x11.XFlush.argtypes = [display]
    x11.XCloseDisplay.argtypes = [display]
    return x11


def open_display(x11, program):
    """The display $DISPLAY names, or the program ends saying it cannot open it."""
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit(program + ": cannot open the display")
    return display
