// SPDX-License-Identifier: GPL-2.0-or-later
// Windows: device-interface notifications for the HID class. A message-only window of the
// watcher's own is registered with RegisterDeviceNotification for GUID_DEVINTERFACE_HID;
// WM_DEVICECHANGE comes to its window procedure (it is sent, not posted, so it never passes
// Qt's event filters) on the GUI thread, whose Qt event loop pumps the thread's messages.
// An arrival or a removal is passed on as Changed() at once; a removal also remembers the
// interface's path for TakeRemoved. The folders and nodes the Linux watcher takes mean
// nothing here and are ignored. When the window or the registration cannot be made,
// IsActive() is false and the supervisor's one-second check alone finds converters.
#include "app/HotplugWatcher.h"

#include <windows.h>
// clang-format off: dbt.h needs the types of windows.h
#include <dbt.h>
// clang-format on

#include <algorithm>
#include <cwctype>

namespace {

// {4D1E55B2-F16F-11CF-88CB-001111000030}, the HID device interface class.
constexpr GUID kHidInterfaceClass = {0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr wchar_t kWindowClass[] = L"NubrelHotplugWatcher";

std::string Utf8Of(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Device paths differ in case between SetupAPI's answer and a notification's.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::towlower(static_cast<unsigned char>(x)) == std::towlower(static_cast<unsigned char>(y));
           });
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE) {
        auto* watcher = reinterpret_cast<HotplugWatcher*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (watcher && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) && header &&
            header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
            watcher->OnDeviceChange(wParam == DBT_DEVICEREMOVECOMPLETE,
                                    Utf8Of(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam)->dbcc_name));
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HotplugWatcher::HotplugWatcher(QObject* parent) : QObject(parent)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);  // fails harmlessly when a watcher registered it already
    const HWND window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window)
        return;
    m_window = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kHidInterfaceClass;
    m_registration = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    m_fd = m_registration ? 0 : -1;
}

HotplugWatcher::~HotplugWatcher()
{
    if (m_registration)
        ::UnregisterDeviceNotification(m_registration);
    if (m_window)
        ::DestroyWindow(static_cast<HWND>(m_window));
}

void HotplugWatcher::OnDeviceChange(bool removal, const std::string& path)
{
    if (removal)
        m_removed.push_back(path);
    emit Changed();
}

void HotplugWatcher::Watch(const std::vector<std::string>& folders) { m_folders = folders; }

void HotplugWatcher::WatchNode(const std::string& node) { m_node = node; }

void HotplugWatcher::Rewatch() {}

void HotplugWatcher::OnReadable() {}

bool HotplugWatcher::TakeRemoved(const std::string& name)
{
    const bool removed = !name.empty() && std::any_of(m_removed.begin(), m_removed.end(),
                                                      [&](const std::string& gone) { return SameName(gone, name); });
    m_removed.clear();
    return removed;
}
