#!/usr/bin/env python3
"""A minimal Vistaro host: register, take a picture, wait until it is on the clipboard."""
import os, socket, struct, sys

FRAME = struct.Struct("<IIqq")          # kind, message, wParam, lParam: 24 bytes, little-endian
MESSAGE, REPLY = 1, 2
WM_CLOSE, WM_COMMAND = 16, 273
WM_HOSTREGISTER, WM_HOSTHIDE, WM_HOSTSHOW = 1224, 1234, 1274
WM_PICTUREREADY, WM_STATIONCLOSED = 1324, 1325
CAPTURE, SAVE = 1023, 1029

def socket_path():
    if os.environ.get("VISTARO_SOCKET"):
        return os.environ["VISTARO_SOCKET"]
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime.startswith("/"):
        return os.path.join(runtime, "vistaro", "station.sock")
    return f"/tmp/vistaro-{os.geteuid()}/station.sock"

class Station:
    def __init__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(socket_path())
        self.buffer = b""
        self.notifications = []

    def _frame(self, timeout):
        self.sock.settimeout(timeout)
        while len(self.buffer) < FRAME.size:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the station closed the connection")
            self.buffer += chunk
        frame, self.buffer = FRAME.unpack(self.buffer[:FRAME.size]), self.buffer[FRAME.size:]
        return frame

    def _answer(self, message):
        # The station waits for our reply to its notifications: answer at once, with 0.
        self.sock.sendall(FRAME.pack(REPLY, message, 0, 0))
        self.notifications.append(message)

    def send(self, message, wparam=0, lparam=0, timeout=30):
        self.sock.sendall(FRAME.pack(MESSAGE, message, wparam, lparam))
        while True:
            kind, number, w, _ = self._frame(timeout)
            if kind == MESSAGE:
                self._answer(number)        # a notification that came while we waited
            elif number == message:
                return w                    # our reply: its result

    def heard(self, message):
        """True, once, when the station has sent `message` since we last asked."""
        if message in self.notifications:
            self.notifications.remove(message)
            return True
        return False

station = Station()
station.send(WM_HOSTREGISTER, os.getpid())   # pictures now go to the clipboard
station.send(WM_COMMAND, CAPTURE)            # returns once the station has taken the picture
# Without review the notice comes before the reply to the capture. Without it, the picture
# waits for review (Save brings the notice before its own reply), or there was no picture.
if not station.heard(WM_PICTUREREADY):
    station.send(WM_COMMAND, SAVE)
    if not station.heard(WM_PICTUREREADY):
        sys.exit("the camera sent no picture")
print("the picture is on the clipboard")
