// Finds the converter among the HID interfaces of a Linux system (hidraw) and moves single
// reports to and from it. Knows nothing of the commands carried in the reports.
#pragma once

#include <cstdint>
#include <string>

class CHidDevice {
public:
    // How long Transact waits for a reply before it gives up. A working converter answers
    // within a few milliseconds; a converter that never answers must not freeze the program.
    static constexpr int kReplyTimeoutMs = 1000;
    static constexpr int kReplyLength = 64;

    CHidDevice();
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Number of converters found, 0 or 1. On 1, path holds the device node of the first
    // match; on 0 path is left unchanged. Looks under $NUBREL_SYSFS (default /sys) and
    // $NUBREL_DEVDIR (default /dev).
    int FindDevice(int vendorId, int productId, std::string& path) const;

    // Opens the device node for writing and for reading and learns the report lengths
    // from its report descriptor. Closes what it holds first.
    bool Open(const std::string& path);
    // Why the last Open failed (errno of the failing call; 0 when it did not fail on a call).
    int LastOpenError() const { return m_lastOpenError; }
    void Close();
    bool IsOpen() const { return m_writeFd >= 0 && m_readFd >= 0; }

    // Sends one output report: report ID 0, the payload, zeros up to the output length.
    bool WriteReport(const std::uint8_t* payload, int length);
    // Writes a request and reads exactly one input report as its reply. On true the first
    // 64 payload bytes are in reply (when given); on false reply is untouched.
    bool Transact(const std::uint8_t* request, int length, std::uint8_t* reply);

    int OutputPayloadLength() const { return m_outputLength; }
    int InputPayloadLength() const { return m_inputLength; }

private:
    void DrainStaleInput();

    int m_writeFd = -1;
    int m_readFd = -1;
    int m_outputLength = 0;
    int m_inputLength = 0;
    int m_lastOpenError = 0;
};
