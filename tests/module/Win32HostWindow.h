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
