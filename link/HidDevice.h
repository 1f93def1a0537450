// SPDX-License-Identifier: GPL-2.0-or-later
// Finds the converter among the system's HID interfaces and moves single reports to and
// from it. Knows nothing of the commands carried in the reports.
//
// The policy lives here and in HidDevice.cpp: report ID 0 and zero padding, the length
// checks, the reply bound, draining stale input, and getting back in step after a failed
// exchange. The platform back-end (HidDeviceLinux.cpp: hidraw; HidDeviceWin.cpp: SetupAPI
// and hid.dll) finds, checks, locks and opens the device and moves bytes with deadlines.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "link/LinkStatus.h"

class CHidDevice {
public:
    // How long an exchange waits for its reply before it gives up. A working converter
    // answers within a few milliseconds; a converter that never answers must not hold the
    // program.
    static constexpr int kReplyTimeoutMs = 1000;
    static constexpr int kReplyLength = 64;
    // Report lengths beyond this are refused: no HID report descriptor can describe more
    // in one report, and the converter's are 64 bytes.
    static constexpr int kMaxReportLength = 4096;

    explicit CHidDevice(int replyTimeoutMs = kReplyTimeoutMs);
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Number of converters found, 0 or 1. On 1, path holds the device node of the first
    // match; on 0 path is left unchanged. On Linux it looks under $NUBREL_SYSFS (default
    // /sys) and $NUBREL_DEVDIR (default /dev); on Windows it enumerates the present HID
    // interfaces, or only the pipe that $NUBREL_WIN_DEVICE_PIPE names (a stand-in for tests).
    int FindDevice(int vendorId, int productId, std::string& path) const;

    // Checks that the node is the converter's device, takes the device lock (one program at
    // a time), opens it for writing and for reading and learns the report lengths. Closes
    // what it holds first. LastStatus() says why it failed.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_native != nullptr; }
    const std::string& Path() const { return m_path; }

    // Sends one output report: report ID 0, the payload, zeros up to the output length.
    bool WriteReport(const std::uint8_t* payload, int length);
    // Writes a request and reads exactly one input report as its reply. On true the first
    // 64 payload bytes are in reply (when given); on false reply is untouched. A failed
    // exchange leaves a reply possibly still on its way; before returning, the line is
    // drained until it has been quiet for the reply bound, still holding the device lock, so
    // that a reply up to a bound late is never taken for the reply to a later request, by
    // this program or the next. (Input already waiting is also dropped before each request.)
    // When that cannot be done (the device went away, or it keeps sending), the device is
    // closed.
    // A reply shorter than kReplyLength is no whole reply: the exchange fails (IoError,
    // EMSGSIZE) and the line is drained as after a time-out.
    bool Transact(const std::uint8_t* request, int length, std::uint8_t* reply);
    // Drains the line until it has been quiet for the reply bound (a reply found out of step
    // with its request may be followed by the one that was its own). Gives the failure, and
    // closes the device, when the line does not fall quiet or the device went away.
    LinkStatus Resync();

    // How many reports Transact has thrown away as stale, before its requests, since the
    // device was made. A reply that belongs to no request of ours can arrive just ahead of
    // the reply to the request being made (a reply to the same request of an earlier,
    // failed sequence, however late); it is taken, and the request's own reply is then
    // thrown away before the next request. A reading that sees this count move cannot trust
    // what it read.
    std::uint64_t StaleReportsDiscarded() const { return m_staleDiscarded; }

    // Why the last Open, WriteReport or Transact failed.
    const LinkStatus& LastStatus() const { return m_lastStatus; }
    // errno of the last failed Open (0 when it did not fail on a system call).
    int LastOpenError() const { return m_lastOpenError; }

    int OutputPayloadLength() const { return m_outputLength; }
    int InputPayloadLength() const { return m_inputLength; }
    int ReplyTimeoutMs() const { return m_replyTimeoutMs; }
    void SetReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }
    // While *stop is true (when given), Transact sends nothing and fails with Cancelled: a
    // sequence can be stopped from another thread between two exchanges.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // Platform handles, defined by the back-end.
    struct Native;
    struct NativeDeleter {
        void operator()(Native* native) const;
    };

private:
    void DrainStaleInput();
    LinkStatus DrainUntilQuiet();
    bool Fail(const LinkStatus& status);

    std::unique_ptr<Native, NativeDeleter> m_native;
    std::string m_path;
    int m_outputLength = 0;
    int m_inputLength = 0;
    int m_replyTimeoutMs;
    const std::atomic<bool>* m_stop = nullptr;
    LinkStatus m_lastStatus;
    int m_lastOpenError = 0;
    std::uint64_t m_staleDiscarded = 0;
};
