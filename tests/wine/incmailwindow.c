/* A top-level window titled as the mail client's are ("IncMail ..."), open
 * until the program is ended. */
#include <windows.h>

/* WM_DESTROY has to post the quit message: without it main would stay in its message loop after
   the window is gone, and the process would not end. */
static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(void)
{
    WNDCLASSA windowClass = {0};
    HWND window;
    MSG message;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "IncMailTestWindow";
    if (!RegisterClassA(&windowClass))
        return 1;
    window = CreateWindowA("IncMailTestWindow", "IncMail Test", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, NULL, NULL,
                           windowClass.hInstance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    /* GetMessageA gives 0 for WM_QUIT and -1 on an error, so "> 0" ends the loop in both cases. */
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
