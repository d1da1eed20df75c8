#pragma once

// A Windows host's own window for a plug-in's editor, its message loop, and
// what the editor painted in it, read back.

#include <windows.h>

#include <set>

namespace win32Host
{
// A plain top-level window of the host's, for the editor to live in.
class HostWindow
{
public:
    HostWindow()
    {
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof (windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = className;
        RegisterClassExW (&windowClass);

        handle = CreateWindowExW (0, className, L"Gravelhound conformance host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 1000, 600, nullptr, nullptr, windowClass.hInstance, nullptr);
    }

    ~HostWindow()
    {
        if (handle != nullptr)
            DestroyWindow (handle);
        UnregisterClassW (className, GetModuleHandleW (nullptr));
    }

    // Runs the host's message loop for a while, as a host does between
    // the plug-in's calls: the editor's timer and painting happen here.
    static void pumpMessages (DWORD milliseconds)
    {
        const auto end = GetTickCount() + milliseconds;
        while (GetTickCount() < end)
        {
            MSG message;
            while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage (&message);
                DispatchMessageW (&message);
            }
            Sleep (5);
        }
    }

    // A user's drag with the left button held, across the window's first
    // child (the editor), as the messages Windows sends it.
    void drag (int fromX, int fromY, int toX, int toY) const
    {
        auto* child = GetWindow (handle, GW_CHILD);
        if (child == nullptr)
            return;

        const auto send = [child] (UINT message, WPARAM keys, int x, int y)
        {
            PostMessageW (child, message, keys, MAKELPARAM (x, y));
            pumpMessages (20);
        };

        send (WM_MOUSEMOVE, 0, fromX, fromY);
        send (WM_LBUTTONDOWN, MK_LBUTTON, fromX, fromY);
        for (int step = 1; step <= 10; ++step)
            send (WM_MOUSEMOVE, MK_LBUTTON, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
        send (WM_LBUTTONUP, 0, toX, toY);
    }

    HWND handle = nullptr;

private:
    static constexpr const wchar_t* className = L"GravelhoundConformanceHost";
};

// The distinct colours a window shows, read back from what it painted.
inline std::set<COLORREF> coloursShownBy (HWND window, int width, int height)
{
    std::set<COLORREF> colours;
    auto* windowDc = GetDC (window);
    auto* memoryDc = CreateCompatibleDC (windowDc);
    auto* bitmap = CreateCompatibleBitmap (windowDc, width, height);
    auto* previous = SelectObject (memoryDc, bitmap);
    BitBlt (memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);

    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 7)
            colours.insert (GetPixel (memoryDc, x, y));

    SelectObject (memoryDc, previous);
    DeleteObject (bitmap);
    DeleteDC (memoryDc);
    ReleaseDC (window, windowDc);
    return colours;
}
}
