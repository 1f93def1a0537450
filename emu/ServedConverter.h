// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated converter as a host serves it: the converter behind a lock, its fault
// switches, and the hooks tests use to watch and steer it. CEmulatorHost (a pseudo-terminal
// on Linux) and CEmulatorPipeHost (a named pipe on Windows) derive from it and hand each
// request to Respond on their serving thread. Every public member is thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "emu/EmulatedConverter.h"

class CServedConverter {
public:
    // Called on the serving thread, after the reply went out, whenever a request changed
    // the stored record or image; gets a copy of the converter. It must not unplug, plug
    // or destroy the host that serves it.
    using StoredHandler = std::function<void(const CEmulatedConverter&)>;
    // For tests that need a fault at an exact point of a sequence: called on the serving
    // thread with each request and the converter it goes to, before the converter answers;
    // it may change the converter (arm a fault, fall silent). Same limits as StoredHandler.
    using RequestHook = std::function<void(const CEmulatedConverter::Report&, CEmulatedConverter&)>;

    explicit CServedConverter(const CEmulatedConverter& converter) : m_converter(converter) {}

    // Faults, as CEmulatedConverter describes them.
    void Nack();
    void Corrupt();
    void Silent();
    void Answer();
    void Late(int ms);

    FunctionSettings::Record Settings() const;  // record bytes 2..9
    void SetSettings(const FunctionSettings::Record& record);
    ConfigImage Image() const;
    void SetImage(const ConfigImage& image);
    CEmulatedConverter Converter() const;  // a copy of the whole converter state
    void SetStoredHandler(StoredHandler handler);
    // For tests that check what the program sends: from RecordRequests(true) on, a copy of
    // every request (payload bytes) is kept, in arrival order, before it is answered;
    // TakeRequests hands them over and forgets them. RecordRequests(false) stops and forgets.
    void RecordRequests(bool on);
    std::vector<CEmulatedConverter::Report> TakeRequests();
    void SetRequestHook(RequestHook hook);

protected:
    ~CServedConverter() = default;

    // The converter's answer to one request, taken under the lock.
    struct Answered {
        std::optional<CEmulatedConverter::Report> reply;  // nothing: silent
        int lateMs = 0;  // how long the reply waits before it goes out
        StoredHandler onStored;  // set when the request changed the stored state
        std::optional<CEmulatedConverter> stored;

        // Runs the stored handler, if any; call after the reply went out.
        void NotifyStored() const
        {
            if (onStored)
                onStored(*stored);
        }
    };
    // Records the request, runs the request hook, lets the converter answer.
    Answered Respond(const CEmulatedConverter::Report& request);

private:
    mutable std::mutex m_mutex;
    CEmulatedConverter m_converter;
    StoredHandler m_onStored;
    bool m_recording = false;
    RequestHook m_onRequest;
    std::vector<CEmulatedConverter::Report> m_requests;
};
