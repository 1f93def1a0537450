// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated converter as a host serves it: the converter behind a lock, its fault
// switches, and the hooks tests use to watch and steer it. EmulatorHost (a pseudo-terminal
// on Linux) and EmulatorPipeHost (a named pipe on Windows) derive from it and hand each
// request to Respond on their serving thread. Every public member is thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "emu/EmulatedConverter.h"
#include "emu/EmulatedKeyboard.h"

// Whether a host shows the converter's keyboard interface beside its settings interface,
// and where: listed after it (as the settings node hidraw0 and the keyboard hidraw1), or
// before it (a composite device's keyboard is often its interface 0, hence the lower
// number).
enum class KeyboardInterface { None, AfterSettings, BeforeSettings };

class ServedConverter {
public:
    // Called on the serving thread, after the reply went out, whenever a request changed
    // the stored record or image; gets a copy of the converter. It must not unplug, plug
    // or destroy the host that serves it.
    using StoredHandler = std::function<void(const EmulatedConverter&)>;
    // For tests that need a fault at an exact point of a sequence: called on the serving
    // thread with each request and the converter it goes to, before the converter answers;
    // it may change the converter (arm a fault, fall silent). Same limits as StoredHandler.
    using RequestHook = std::function<void(const EmulatedConverter::Report&, EmulatedConverter&)>;

    explicit ServedConverter(const EmulatedConverter& converter) : m_converter(converter) {}

    // Faults, as EmulatedConverter describes them.
    void Nack();
    void Corrupt();
    void Silent();
    void Answer();
    void Late(int ms);

    FunctionSettings::Record Settings() const;  // record bytes 2..9
    void SetSettings(const FunctionSettings::Record& record);
    ConfigImage Image() const;
    void SetImage(const ConfigImage& image);
    EmulatedConverter Converter() const;  // a copy of the whole converter state
    void SetStoredHandler(StoredHandler handler);
    // For tests that check what the program sends: from RecordRequests(true) on, a copy of
    // every request (payload bytes) is kept, in arrival order, before it is answered;
    // TakeRequests hands them over and forgets them. RecordRequests(false) stops and forgets.
    void RecordRequests(bool on);
    std::vector<EmulatedConverter::Report> TakeRequests();
    void SetRequestHook(RequestHook hook);
    // The keyboard reports the converter types for the strokes, from the record and image
    // it stores now (EmulatedKeyboard), each as its bytes.
    std::vector<std::vector<std::uint8_t>> TypedReports(const std::vector<emukeyboard::Stroke>& strokes) const;

protected:
    ~ServedConverter() = default;

    // The converter's answer to one request, taken under the lock.
    struct Answered {
        std::optional<EmulatedConverter::Report> reply;  // nothing: silent
        int lateMs = 0;  // how long the reply waits before it goes out
        StoredHandler onStored;  // set when the request changed the stored state
        std::optional<EmulatedConverter> stored;

        // Runs the stored handler, if any; call after the reply went out.
        void NotifyStored() const
        {
            if (onStored)
                onStored(*stored);
        }
    };
    // Records the request, runs the request hook, lets the converter answer.
    Answered Respond(const EmulatedConverter::Report& request);

private:
    mutable std::mutex m_mutex;
    EmulatedConverter m_converter;
    StoredHandler m_onStored;
    bool m_recording = false;
    RequestHook m_onRequest;
    std::vector<EmulatedConverter::Report> m_requests;
};
