// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows back-end of CHidDevice.
//
// Discovery: SetupAPI lists the present interfaces of the HID class (its GUID comes from
// hid.dll); for each, the first string of its device's hardware IDs is matched against
// "vid_xxxx&pid_yyyy" in any letter case. A composite device has several matching
// interfaces (one per top-level collection), and Windows holds a keyboard collection for
// itself, so every match is probed in turn: opened without access rights to read its
// attributes (vendor and product) and its report lengths, then opened for reading and
// writing and closed again. The first that fits (64-byte reports, no keyboard collection) is
// taken (winhid::ChooseInterface); its
// path names the interface taken (a composite device's paths end in &col01, &col02 ...).
// An enumeration costs one registry read per HID interface present and a few opens per
// matching one: cheap enough for a check every second or so, too dear for every 10 ms
// tick. A GUI learns of arrivals from device-interface notifications
// (RegisterDeviceNotification with the HID class GUID) and looks again then, with a slow
// safety check beside them.
//
// Open: the path is opened twice with overlapped I/O, a write handle and a read handle.
// The device lock is in the share modes: the write handle lets others only read, the read
// handle lets others only write, so the two handles coexist while any other program that
// opens the device for reading or writing (or already has) gets a sharing violation, "in
// use". hid.dll then checks that the handle is a HID device of the converter's vendor and
// product (HidD_GetAttributes) and gives its report lengths (HidP_GetCaps).
//
// hid.dll is loaded at run time from the system folder, once per process; when it or one
// of the five functions used is missing, it is released again and no device is ever found
// or opened.
//
// Reads and writes are overlapped and wait until their deadline at most; an operation
// still pending then is cancelled (CancelIoEx) and reaped (GetOverlappedResult, waiting),
// so no buffer is left to a transfer that might still complete. A report that arrived in
// the meantime is still taken. Only the errors of a removed device count as "gone"
// (winhid::TransferStatus); others fail the one exchange.
//
// A stand-in for tests: when NUBREL_WIN_DEVICE_PIPE names named pipes (separated by ';'),
// discovery lists those pipes alone, in that order, as interfaces with the hardware ID
// HID\VID_0AED&PID_0011; the one NUBREL_WIN_KEYBOARD_PIPE names stands for the converter's
// keyboard interface (a boot keyboard), the others for its settings interface (64-byte
// payloads). Their caps come from what they stand for instead of from hid.dll, and they are
// probed and chosen as interfaces are. Everything else, CreateFileW, WriteFile and ReadFile
// included, runs as for a device. The keyboard pipe is what the keyboard reader reads.
#include <windows.h>
#include <setupapi.h>

// Types of the HID functions; the functions themselves come from hid.dll at run time.
#include <hidsdi.h>
#include <hidpi.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include "link/ConverterSession.h"
#include "link/HardwareId.h"
#include "link/HidDeviceNative.h"
#include "link/WatchRoots.h"
#include "link/WinHidPolicy.h"

namespace {

using hidnative::Clock;

constexpr const wchar_t* kStandInVariable = L"NUBREL_WIN_DEVICE_PIPE";
constexpr const wchar_t* kKeyboardStandInVariable = L"NUBREL_WIN_KEYBOARD_PIPE";
constexpr char16_t kStandInHardwareIds[] = u"HID\\VID_0AED&PID_0011\0";
// The settings pipe's reports, both ways: report ID and 64 bytes.
constexpr int kStandInReportLength = 65;
// The keyboard pipe's reports: report ID and the 8 bytes of a boot keyboard report.
constexpr int kStandInKeyboardReportLength = 9;
// The keyboard stand-in stands for a boot keyboard with unnumbered reports: a modifier byte,
// a reserved byte and six usage codes (keys 0x00..0xFF), and the five LEDs as output.
constexpr std::uint8_t kStandInKeyboardDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x03, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x03, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x05, 0x07, 0x19, 0x00, 0x29, 0xFF, 0x81, 0x00, 0xC0,
};
// How long opening the stand-in waits for its server to listen again after a close.
constexpr DWORD kStandInBusyWaitMs = 200;
// SetupAPI answers are small; anything larger is not believed.
constexpr DWORD kMaxPropertyBytes = 64 * 1024;

// The error numbers the portable policy names are winerror.h's.
static_assert(winhid::kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(winhid::kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(winhid::kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(winhid::kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(winhid::kErrorBadCommand == ERROR_BAD_COMMAND);
static_assert(winhid::kErrorGenFailure == ERROR_GEN_FAILURE);
static_assert(winhid::kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(winhid::kErrorDevNotExist == ERROR_DEV_NOT_EXIST);
static_assert(winhid::kErrorBrokenPipe == ERROR_BROKEN_PIPE);
static_assert(winhid::kErrorPipeBusy == ERROR_PIPE_BUSY);
static_assert(winhid::kErrorNoData == ERROR_NO_DATA);
static_assert(winhid::kErrorPipeNotConnected == ERROR_PIPE_NOT_CONNECTED);
static_assert(winhid::kErrorOperationAborted == ERROR_OPERATION_ABORTED);
static_assert(winhid::kErrorDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED);
static_assert(winhid::kErrorTimeout == ERROR_TIMEOUT);

class HidLibrary {
public:
    HidLibrary()
    {
        wchar_t folder[MAX_PATH];
        const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return;
        const std::wstring path = std::wstring(folder, length) + L"\\hid.dll";
        m_module = ::LoadLibraryW(path.c_str());
        if (m_module == nullptr)
            return;
        if (!Resolve(getHidGuid, "HidD_GetHidGuid") || !Resolve(getAttributes, "HidD_GetAttributes") ||
            !Resolve(getPreparsedData, "HidD_GetPreparsedData") ||
            !Resolve(freePreparsedData, "HidD_FreePreparsedData") || !Resolve(getCaps, "HidP_GetCaps")) {
            ::FreeLibrary(m_module);
            m_module = nullptr;
        }
    }
    ~HidLibrary()
    {
        if (m_module != nullptr)
            ::FreeLibrary(m_module);
    }
    HidLibrary(const HidLibrary&) = delete;
    HidLibrary& operator=(const HidLibrary&) = delete;

    bool Loaded() const { return m_module != nullptr; }

    decltype(&HidD_GetHidGuid) getHidGuid = nullptr;
    decltype(&HidD_GetAttributes) getAttributes = nullptr;
    decltype(&HidD_GetPreparsedData) getPreparsedData = nullptr;
    decltype(&HidD_FreePreparsedData) freePreparsedData = nullptr;
    decltype(&HidP_GetCaps) getCaps = nullptr;

private:
    template <typename F>
    bool Resolve(F& function, const char* name)
    {
        function = std::bit_cast<F>(::GetProcAddress(m_module, name));
        return function != nullptr;
    }

    HMODULE m_module = nullptr;
};

const HidLibrary& Hid()
{
    static const HidLibrary library;
    return library;
}

std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                              nullptr);
    return text;
}

// An environment variable's value, when it is set and not overlong.
std::optional<std::wstring> Variable(const wchar_t* name)
{
    wchar_t value[2048];
    const DWORD length = ::GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    if (length == 0 || length >= std::size(value))
        return std::nullopt;
    return std::wstring(value, length);
}

// The stand-in pipes, in the order discovery lists them (as SetupAPI lists a composite
// device's interfaces); none when the environment names none.
std::vector<std::wstring> StandInPipes()
{
    std::vector<std::wstring> pipes;
    if (const std::optional<std::wstring> value = Variable(kStandInVariable)) {
        for (const std::u16string& pipe : winhid::SplitPipeList(std::u16string(value->begin(), value->end())))
            pipes.emplace_back(pipe.begin(), pipe.end());
    }
    return pipes;
}

bool SamePipe(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The keyboard stand-in: the pipe $NUBREL_WIN_KEYBOARD_PIPE names.
bool IsKeyboardStandIn(const std::wstring& path)
{
    const std::optional<std::wstring> keyboard = Variable(kKeyboardStandInVariable);
    return keyboard && SamePipe(*keyboard, path);
}

bool IsStandIn(const std::wstring& path)
{
    if (IsKeyboardStandIn(path))
        return true;
    for (const std::wstring& pipe : StandInPipes()) {
        if (SamePipe(pipe, path))
            return true;
    }
    return false;
}

// What hid.dll would say of the interface a stand-in pipe stands for.
winhid::Caps StandInCaps(const std::wstring& path)
{
    return IsKeyboardStandIn(path) ? winhid::kStandInKeyboardCaps : winhid::kStandInSettingsCaps;
}

// Whether a pipe of that name exists: listening, or busy with its clients.
bool PipeExists(const std::wstring& name)
{
    return ::WaitNamedPipeW(name.c_str(), 1) || ::GetLastError() == ERROR_SEM_TIMEOUT;
}

// A SetupAPI answer of unknown size: the first call gives the size, the second fills it.
template <typename Call>
bool QuerySized(std::vector<BYTE>& buffer, Call call)
{
    DWORD size = 0;
    if (call(nullptr, 0, &size) || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 ||
        size > kMaxPropertyBytes)
        return false;
    buffer.assign(size, 0);
    return call(buffer.data(), size, &size);
}

// The top-level collection's usage and the report lengths (report ID included) of an open
// HID device of the given vendor and product. The handle may be one opened without access
// rights.
LinkStatus DeviceCaps(HANDLE handle, int vendorId, int productId, winhid::Caps& described)
{
    const HidLibrary& hid = Hid();
    if (!hid.Loaded())
        return {LinkError::OpenFailed, ENOENT};
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!hid.getAttributes(handle, &attributes))
        return {LinkError::NotADevice, ENODEV};
    // The path may name another device by now (unplugged, another plugged in its place).
    if (attributes.VendorID != vendorId || attributes.ProductID != productId)
        return {LinkError::NotADevice, ENODEV};
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!hid.getPreparsedData(handle, &preparsed))
        return {LinkError::NotADevice, ENODEV};
    HIDP_CAPS caps{};
    const NTSTATUS status = hid.getCaps(preparsed, &caps);
    hid.freePreparsedData(preparsed);
    if (status != HIDP_STATUS_SUCCESS)
        return {LinkError::NotADevice, ENODEV};
    described = {caps.UsagePage, caps.Usage, caps.InputReportByteLength, caps.OutputReportByteLength};
    return {};
}

// What one matching interface offers: its vendor, product and report lengths, read through a
// handle without access rights (which even a collection Windows holds for itself allows),
// then whether it opens for reading and writing. Nothing is sent to the device; the
// handles are closed again at once.
winhid::Probe ProbeInterface(const std::wstring& path, int vendorId, int productId)
{
    HANDLE query = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    if (query == INVALID_HANDLE_VALUE)
        return winhid::Probe::Unusable;
    winhid::Caps caps{};
    const LinkStatus described = DeviceCaps(query, vendorId, productId, caps);
    ::CloseHandle(query);
    if (!described ||
        !winhid::InterfaceFits(caps.usagePage, caps.usage, caps.inputReportLength, caps.outputReportLength))
        return winhid::Probe::Unusable;

    HANDLE both = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (both != INVALID_HANDLE_VALUE) {
        ::CloseHandle(both);
        return winhid::Probe::Fits;
    }
    switch (winhid::OpenStatus(::GetLastError()).error) {
    case LinkError::InUse: return winhid::Probe::InUse;
    case LinkError::NoPermission: return winhid::Probe::NoPermission;
    default: return winhid::Probe::Unusable;
    }
}

int FindBySetupApi(int vendorId, int productId, std::string& path)
{
    const HidLibrary& hid = Hid();
    if (!hid.Loaded())
        return 0;
    GUID hidClass;
    hid.getHidGuid(&hidClass);
    const HDEVINFO set = ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return 0;

    std::vector<std::wstring> matches;
    std::vector<BYTE> detailBuffer;
    std::vector<BYTE> idBuffer;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        if (!::SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, i, &interfaceData))
            break;
        // The interface's path and its own device (rather than the device at the same
        // index of another enumeration, which need not be the same one).
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        const bool detailed = QuerySized(detailBuffer, [&](BYTE* data, DWORD size, DWORD* needed) {
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(data);
            if (detail != nullptr)
                detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            return ::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, size, needed, &device) != FALSE;
        });
        if (!detailed)
            continue;
        DWORD type = 0;
        const bool hasIds = QuerySized(idBuffer, [&](BYTE* data, DWORD size, DWORD* needed) {
            return ::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, data, size, needed) !=
                   FALSE;
        });
        if (!hasIds || (type != REG_MULTI_SZ && type != REG_SZ))
            continue;
        const std::u16string_view ids(reinterpret_cast<const char16_t*>(idBuffer.data()),
                                      idBuffer.size() / sizeof(char16_t));
        if (!HardwareIdMatches(ids, vendorId, productId))
            continue;
        const auto* detail = reinterpret_cast<const SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer.data());
        const std::size_t maxChars =
            (detailBuffer.size() - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
        matches.emplace_back(detail->DevicePath, ::wcsnlen(detail->DevicePath, maxChars));
    }
    ::SetupDiDestroyDeviceInfoList(set);

    std::vector<winhid::Probe> probes;
    probes.reserve(matches.size());
    for (const std::wstring& match : matches) {
        probes.push_back(ProbeInterface(match, vendorId, productId));
        if (probes.back() == winhid::Probe::Fits)
            break;  // the first that fits is taken; the rest need no probing
    }
    const int chosen = winhid::ChooseInterface(probes);
    if (chosen < 0)
        return 0;
    path = Narrow(matches[static_cast<std::size_t>(chosen)]);
    return 1;
}

hidnative::Io ErrorIo(DWORD error) { return {winhid::TransferStatus(error), 0}; }

DWORD MillisecondsUntil(Clock::time_point deadline)
{
    const auto now = Clock::now();
    if (deadline <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<DWORD>(std::min<long long>(ms, 24 * 3600 * 1000));
}

struct Transfer {
    DWORD error = ERROR_SUCCESS;
    DWORD count = 0;
};

// Starts one overlapped ReadFile or WriteFile and waits for it until the deadline. One
// still pending then is cancelled and reaped: when this returns, the operation is over and
// its buffer free. Gives ERROR_TIMEOUT when the deadline ended it.
template <typename Start>
Transfer RunOverlapped(HANDLE handle, HANDLE event, Clock::time_point deadline, Start start)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ::ResetEvent(event);
    if (!start(&overlapped)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING)
            return {error, 0};
    }
    const bool done = ::WaitForSingleObject(event, MillisecondsUntil(deadline)) == WAIT_OBJECT_0;
    if (!done)
        ::CancelIoEx(handle, &overlapped);
    DWORD count = 0;
    if (::GetOverlappedResult(handle, &overlapped, &count, TRUE))
        return {ERROR_SUCCESS, count};  // also when it completed just as it was cancelled
    const DWORD error = ::GetLastError();
    return {!done && error == ERROR_OPERATION_ABORTED ? static_cast<DWORD>(ERROR_TIMEOUT) : error, 0};
}

LinkStatus OpenError(DWORD error) { return winhid::OpenStatus(error); }

HANDLE OpenHandle(const std::wstring& path, DWORD access, DWORD share, bool standIn)
{
    const auto open = [&] {
        return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    };
    HANDLE handle = open();
    // A stand-in pipe whose server has not yet listened again after a close is busy for a
    // moment; a real device never is.
    if (handle == INVALID_HANDLE_VALUE && standIn && ::GetLastError() == ERROR_PIPE_BUSY) {
        if (::WaitNamedPipeW(path.c_str(), kStandInBusyWaitMs))
            handle = open();
        else
            ::SetLastError(ERROR_PIPE_BUSY);
    }
    return handle;
}

}  // namespace

struct CHidDevice::Native {
    HANDLE write = INVALID_HANDLE_VALUE;
    HANDLE read = INVALID_HANDLE_VALUE;
    HANDLE writeEvent = nullptr;
    HANDLE readEvent = nullptr;
    std::vector<std::uint8_t> inputReport;  // report ID and payload, as ReadFile gives them

    ~Native()
    {
        for (HANDLE handle : {write, read})
            if (handle != INVALID_HANDLE_VALUE)
                ::CloseHandle(handle);
        for (HANDLE event : {writeEvent, readEvent})
            if (event != nullptr)
                ::CloseHandle(event);
    }
};

void CHidDevice::NativeDeleter::operator()(Native* native) const { delete native; }

// Devices come and go through device notifications here, not through folders.
std::vector<std::string> ConverterWatchRoots() { return {}; }

namespace hidnative {

int Find(int vendorId, int productId, std::string& path)
{
    const std::vector<std::wstring> pipes = StandInPipes();
    if (pipes.empty())
        return FindBySetupApi(vendorId, productId, path);
    // The stand-ins are probed as SetupAPI's interfaces are: the first that fits is taken.
    const std::u16string_view ids(kStandInHardwareIds, std::size(kStandInHardwareIds) - 1);
    if (!HardwareIdMatches(ids, vendorId, productId))
        return 0;
    std::vector<winhid::Probe> probes;
    for (const std::wstring& pipe : pipes) {
        const winhid::Caps caps = StandInCaps(pipe);
        const bool fits =
            winhid::InterfaceFits(caps.usagePage, caps.usage, caps.inputReportLength, caps.outputReportLength);
        probes.push_back(fits && PipeExists(pipe) ? winhid::Probe::Fits : winhid::Probe::Unusable);
    }
    const int chosen = winhid::ChooseInterface(probes);
    if (chosen < 0)
        return 0;
    path = Narrow(pipes[static_cast<std::size_t>(chosen)]);
    return 1;
}

int FindKeyboard(int vendorId, int productId, std::string& path)
{
    // Windows keeps a keyboard's interface to itself; the program reads keys through Raw
    // Input. Only the emulated converter's keyboard pipe is read here.
    const std::optional<std::wstring> keyboard = Variable(kKeyboardStandInVariable);
    const std::u16string_view ids(kStandInHardwareIds, std::size(kStandInHardwareIds) - 1);
    if (!keyboard || !HardwareIdMatches(ids, vendorId, productId) || !PipeExists(*keyboard))
        return 0;
    path = Narrow(*keyboard);
    return 1;
}

LinkStatus Open(const std::string& path, NativePtr& native, Lengths& lengths)
{
    const std::wstring widePath = Widen(path);
    const bool standIn = IsStandIn(widePath);
    // The converter's keyboard interface is never opened for settings.
    if (standIn && IsKeyboardStandIn(widePath))
        return {LinkError::NotADevice, ENODEV};
    native.reset(new CHidDevice::Native);
    native->write = OpenHandle(widePath, GENERIC_WRITE, FILE_SHARE_READ, standIn);
    if (native->write == INVALID_HANDLE_VALUE)
        return OpenError(::GetLastError());
    native->read = OpenHandle(widePath, GENERIC_READ, FILE_SHARE_WRITE, standIn);
    if (native->read == INVALID_HANDLE_VALUE)
        return OpenError(::GetLastError());

    winhid::Caps caps = winhid::kStandInSettingsCaps;
    if (!standIn) {
        const LinkStatus status =
            DeviceCaps(native->read, ConverterSession::kVendorId, ConverterSession::kProductId, caps);
        if (!status)
            return status;
        if (caps.usagePage == 0x01 && caps.usage == 0x06)
            return {LinkError::NotADevice, ENODEV};
    }
    const int input = caps.inputReportLength;
    const int output = caps.outputReportLength;
    if (input - 1 > CHidDevice::kMaxReportLength || output - 1 > CHidDevice::kMaxReportLength)
        return {LinkError::NotADevice, EMSGSIZE};

    native->writeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (native->writeEvent == nullptr || native->readEvent == nullptr)
        return {LinkError::OpenFailed, ENOMEM};
    native->inputReport.assign(static_cast<std::size_t>(std::max(input, 1)), 0);
    lengths.input = std::max(input - 1, 0);
    lengths.output = std::max(output - 1, 0);
    return {};
}

Io Write(CHidDevice::Native& native, const std::uint8_t* report, std::size_t size, Clock::time_point deadline)
{
    const Transfer transfer = RunOverlapped(native.write, native.writeEvent, deadline, [&](OVERLAPPED* overlapped) {
        return ::WriteFile(native.write, report, static_cast<DWORD>(size), nullptr, overlapped) != FALSE;
    });
    if (transfer.error != ERROR_SUCCESS)
        return ErrorIo(transfer.error);
    if (transfer.count != size)
        return {{LinkError::IoError, EMSGSIZE}, 0};  // a report goes out whole or not at all
    return {{}, size};
}

LinkStatus OpenReadOnly(const std::string& path, NativePtr& native, std::vector<std::uint8_t>& descriptor)
{
    const std::wstring widePath = Widen(path);
    if (!IsKeyboardStandIn(widePath))
        return {LinkError::OpenFailed, ENOTSUP};  // a real keyboard is read through Raw Input
    native.reset(new CHidDevice::Native);
    native->read = OpenHandle(widePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
    if (native->read == INVALID_HANDLE_VALUE)
        return OpenError(::GetLastError());
    native->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (native->readEvent == nullptr)
        return {LinkError::OpenFailed, ENOMEM};
    // One message at a time: the report ID and the boot keyboard report.
    native->inputReport.assign(kStandInKeyboardReportLength, 0);
    descriptor.assign(std::begin(kStandInKeyboardDescriptor), std::end(kStandInKeyboardDescriptor));
    return {};
}

Io ReadReport(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline,
              bool numbered)
{
    std::vector<std::uint8_t>& report = native.inputReport;
    const Transfer transfer = RunOverlapped(native.read, native.readEvent, deadline, [&](OVERLAPPED* overlapped) {
        return ::ReadFile(native.read, report.data(), static_cast<DWORD>(report.size()), nullptr, overlapped) !=
               FALSE;
    });
    if (transfer.error != ERROR_SUCCESS)
        return ErrorIo(transfer.error);
    if (transfer.count == 0)
        return {{LinkError::Gone, ENODEV}, 0};
    // Byte 0 is the report ID, 0 for an interface without numbered reports: those are handed
    // on as their payload.
    const std::size_t skip = numbered ? 0 : 1;
    const std::size_t size = std::min<std::size_t>(transfer.count - skip, capacity);
    std::memcpy(buffer, report.data() + skip, size);
    return {{}, size};
}

Io Read(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline)
{
    return ReadReport(native, buffer, capacity, deadline, false);
}

}  // namespace hidnative
