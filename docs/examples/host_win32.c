/* A minimal Vistaro host for Windows, in C on the Win32 API alone: finds the station, registers
 * a window of its own, takes a picture, reads it off the clipboard, hides and shows the station,
 * and closes it.
 *
 *   x86_64-w64-mingw32-gcc -o host_win32.exe host_win32.c -luser32
 *   cl host_win32.c user32.lib
 *
 * Exit status 0 when every step worked, 1 otherwise (the reason on standard error). */
#define WIN32_LEAN_AND_MEAN
#define UNICODE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* The station's messages: to the station... */
#define WM_HOSTREGISTER (WM_USER + 200) /* 1224, wParam: the window that hears the station */
#define WM_HOSTHIDE (WM_USER + 210)     /* 1234 */
#define WM_HOSTSHOW (WM_USER + 250)     /* 1274 */
/* ...and from the station to the registered host's window (both parameters 0). */
#define WM_PICTUREREADY (WM_USER + 300)  /* 1324: the picture is on the clipboard */
#define WM_STATIONCLOSED (WM_USER + 301) /* 1325 */
/* Its buttons, for WM_COMMAND (the control identifier in wParam's low word). */
#define ID_CAPTURE 1023
#define ID_SAVE 1029

#define ANSWER_MS 30000 /* how long to wait for each answer of the station */

static int picture_ready;
static int station_closed;

/* The station sends its notifications here and waits for the answer (at most 5 s): answer at
 * once. They arrive while this program itself waits in SendMessageTimeoutW, as the system
 * delivers messages sent to a thread that waits in a send of its own. */
static LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PICTUREREADY:
            picture_ready = 1;
            printf("1324 WM_PICTUREREADY\n");
            return 0;
        case WM_STATIONCLOSED:
            station_closed = 1;
            printf("1325 WM_STATIONCLOSED\n");
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

/* Sends a message to the station and waits for its answer; FALSE (said) when none came. */
static BOOL Ask(HWND station, UINT message, WPARAM wParam, const char* what) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(station, message, wParam, 0, SMTO_NORMAL, ANSWER_MS, &result))
        return TRUE;
    fprintf(stderr, "the station did not answer %s (error %lu)\n", what, GetLastError());
    return FALSE;
}

/* The picture the station put on the clipboard: a packed DIB (a BITMAPINFOHEADER, then the
 * rows), its resolution in the header in pixels per metre. */
static BOOL PrintPicture(HWND own) {
    HANDLE data;
    const BITMAPINFOHEADER* header;
    int tries;
    /* Another program may hold the clipboard for a moment. */
    for (tries = 0; !OpenClipboard(own); ++tries) {
        if (tries == 100) {
            fprintf(stderr, "the clipboard stays held by another program\n");
            return FALSE;
        }
        Sleep(20);
    }
    data = GetClipboardData(CF_DIB);
    header = data != NULL ? (const BITMAPINFOHEADER*)GlobalLock(data) : NULL;
    if (header == NULL) {
        CloseClipboard();
        fprintf(stderr, "no picture (CF_DIB) on the clipboard\n");
        return FALSE;
    }
    /* A negative height would mean rows top-down; the station writes them bottom-up. */
    printf("picture %ld x %ld, %ld x %ld pixels per metre, %u bits\n", (long)header->biWidth,
           labs((long)header->biHeight), (long)header->biXPelsPerMeter,
           (long)header->biYPelsPerMeter, (unsigned)header->biBitCount);
    GlobalUnlock(data);
    CloseClipboard();
    return TRUE;
}

/* A pause for the person watching: up to the end of a line; at once when the input has ended
 * (no console to read from). */
static void WaitForEnter(void) {
    char line[80];
    while (fgets(line, sizeof line, stdin) != NULL && strchr(line, '\n') == NULL) {
    }
}

int main(void) {
    WNDCLASSW windowClass;
    HWND station;
    HWND own;

    setvbuf(stdout, NULL, _IONBF, 0); /* each line out at once, also into a pipe */

    station = FindWindowW(NULL, L"Vistaro");
    if (station == NULL) {
        fprintf(stderr, "no station is running (no window \"Vistaro\")\n");
        return 1;
    }

    /* A message-only window: the station sends to its handle, nobody needs to see or find it. */
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = L"VistaroExampleHost";
    if (!RegisterClassW(&windowClass)) return 1;
    own = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                          windowClass.hInstance, NULL);
    if (own == NULL) return 1;

    /* From now on the station tells this window, and pictures go to the clipboard. */
    if (!Ask(station, WM_HOSTREGISTER, (WPARAM)own, "WM_HOSTREGISTER")) return 1;
    printf("registered\n");

    /* The answer comes once the station has handled the click. Without review the picture is
     * delivered by then and WM_PICTUREREADY came first; under review ("Preview Capture" "Yes")
     * it waits on screen, and Save delivers it, WM_PICTUREREADY again coming before the answer. */
    if (!Ask(station, WM_COMMAND, MAKEWPARAM(ID_CAPTURE, 0), "Capture")) return 1;
    if (!picture_ready) {
        if (!Ask(station, WM_COMMAND, MAKEWPARAM(ID_SAVE, 0), "Save")) return 1;
        if (!picture_ready) {
            fprintf(stderr, "the camera sent no picture\n");
            return 1;
        }
    }
    if (!PrintPicture(own)) return 1;

    /* Hidden, the station stops its live picture and saves its settings. */
    if (!Ask(station, WM_HOSTHIDE, 0, "WM_HOSTHIDE")) return 1;
    printf("hidden; press Enter to show the station again\n");
    WaitForEnter();
    if (!Ask(station, WM_HOSTSHOW, 0, "WM_HOSTSHOW")) return 1;
    printf("shown; press Enter to close the station\n");
    WaitForEnter();

    /* The answer comes once the station's close routine has run, WM_STATIONCLOSED before it. */
    if (!Ask(station, WM_CLOSE, 0, "WM_CLOSE") && IsWindow(station)) return 1;
    if (!station_closed) {
        fprintf(stderr, "the station closed without WM_STATIONCLOSED\n");
        return 1;
    }
    printf("closed\n");
    DestroyWindow(own);
    return 0;
}
