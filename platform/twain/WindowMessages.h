// A small port of the Windows message queue for hidden windows: window classes with a procedure,
// per-thread queues, PostMessage/SendMessage/GetMessage/DispatchMessage semantics and the quit
// message. Nothing is drawn; windows are never shown. Lives in libqnwinmsg.so so that an
// application, the data source manager and data sources share one set of queues.
#pragma once
#include <cstdint>
#include "platform/win/WinTypes.h"

typedef struct QnWindow* HWND;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  LPCSTR lpszClassName;
};

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_COMMAND 0x0111u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

#define WS_POPUP 0x80000000u
#define WS_EX_TOOLWINDOW 0x00000080u
#define CW_USEDEFAULT ((int)0x80000000)
#define GWLP_USERDATA (-21)

#define LOWORD(v) ((WORD)((uintptr_t)(v) & 0xFFFFu))
#define HIWORD(v) ((WORD)(((uintptr_t)(v) >> 16) & 0xFFFFu))

// Returns FALSE when the name is empty or already registered.
QN_EXPORT BOOL RegisterClassA(const WNDCLASSA* wc);
QN_EXPORT BOOL UnregisterClassA(LPCSTR className);
// Sends WM_CREATE (lParam = `param`) before it returns; a procedure answering -1 refuses the
// window (null).
QN_EXPORT HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                               int width, int height, HWND parent, void* menu, void* instance, void* param);
// Sends WM_DESTROY, then the handle is no longer valid; its queued messages are dropped.
QN_EXPORT BOOL DestroyWindow(HWND window);
QN_EXPORT BOOL IsWindow(HWND window);
// Windows of this process only (the port has no other processes to see).
QN_EXPORT HWND FindWindowA(LPCSTR className, LPCSTR title);
QN_EXPORT int GetWindowTextA(HWND window, LPSTR buffer, int size);
QN_EXPORT intptr_t SetWindowLongPtrA(HWND window, int index, intptr_t value);
QN_EXPORT intptr_t GetWindowLongPtrA(HWND window, int index);

// Queues the message for the window's thread; FALSE for an invalid window.
QN_EXPORT BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure directly on the window's own thread; from another thread, waits until the
// window's thread has handled it inside GetMessage. 0 for an invalid window.
QN_EXPORT LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QN_EXPORT void PostQuitMessage(int exitCode);
// Waits for the next message of this thread (hwnd null: of any of its windows). FALSE for WM_QUIT.
QN_EXPORT BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Like GetMessage without waiting; TRUE when a message was taken.
QN_EXPORT BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
QN_EXPORT BOOL TranslateMessage(const MSG* msg);
QN_EXPORT LRESULT DispatchMessageA(const MSG* msg);
QN_EXPORT LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
