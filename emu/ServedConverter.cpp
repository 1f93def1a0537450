// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/ServedConverter.h"

#include <utility>

// Guards one emulated converter with a single mutex, so calls from other threads fall between
// requests and never inside one. The serving thread passes each request through Respond, which
// records it, runs the hook and takes the answer in one locked step. The delay and the stored
// handler are only handed back, so the caller waits and notifies with the lock released.
ServedConverter::Answered ServedConverter::Respond(const EmulatedConverter::Report& request)
{
    Answered answered;
    bool stored = false;
    std::lock_guard lock(m_mutex);
    if (m_recording)
        m_requests.push_back(request);
    // Runs with the lock held and before the answer, so a fault it arms can hit this very request.
    // It must use the converter it is given: calling a public member here would lock the same
    // mutex again.
    if (m_onRequest)
        m_onRequest(request, m_converter);
    answered.reply = m_converter.Respond(request, &stored);
    answered.lateMs = m_converter.TakeLate();
    // Handler and converter are copied under the lock, so NotifyStored reports the state right
    // after this request even if another thread changes either one meanwhile.
    if (stored && m_onStored) {
        answered.onStored = m_onStored;
        answered.stored = m_converter;
    }
    return answered;
}

void ServedConverter::Nack()
{
    std::lock_guard lock(m_mutex);
    m_converter.ArmNack();
}

void ServedConverter::Corrupt()
{
    std::lock_guard lock(m_mutex);
    m_converter.ArmCorrupt();
}

void ServedConverter::Silent()
{
    std::lock_guard lock(m_mutex);
    m_converter.SetSilent(true);
}

void ServedConverter::Answer()
{
    std::lock_guard lock(m_mutex);
    m_converter.SetSilent(false);
}

void ServedConverter::Late(int ms)
{
    std::lock_guard lock(m_mutex);
    m_converter.ArmLate(ms);
}

FunctionSettings::Record ServedConverter::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_converter.Settings();
}

void ServedConverter::SetSettings(const FunctionSettings::Record& record)
{
    std::lock_guard lock(m_mutex);
    m_converter.SetSettings(record);
}

ConfigImage ServedConverter::Image() const
{
    std::lock_guard lock(m_mutex);
    return m_converter.Image();
}

void ServedConverter::SetImage(const ConfigImage& image)
{
    std::lock_guard lock(m_mutex);
    m_converter.SetImage(image);
}

EmulatedConverter ServedConverter::Converter() const
{
    std::lock_guard lock(m_mutex);
    return m_converter;
}

void ServedConverter::SetStoredHandler(StoredHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_onStored = std::move(handler);
}

void ServedConverter::RecordRequests(bool on)
{
    std::lock_guard lock(m_mutex);
    m_recording = on;
    // Cleared when switching on too, so a second RecordRequests(true) drops what was kept so far.
    m_requests.clear();
}

std::vector<EmulatedConverter::Report> ServedConverter::TakeRequests()
{
    std::lock_guard lock(m_mutex);
    // Leaves an empty list and recording as it was, so later requests gather for the next call.
    return std::exchange(m_requests, {});
}

void ServedConverter::SetRequestHook(RequestHook hook)
{
    std::lock_guard lock(m_mutex);
    m_onRequest = std::move(hook);
}

std::vector<std::vector<std::uint8_t>> ServedConverter::TypedReports(
    const std::vector<emukeyboard::Stroke>& strokes) const
{
    // Held across all strokes, so every report comes from the same record and image.
    std::lock_guard lock(m_mutex);
    std::vector<std::vector<std::uint8_t>> reports;
    for (const emukeyboard::Stroke& stroke : strokes) {
        for (const emukeyboard::Report& report :
             emukeyboard::ReportsFor(m_converter.Settings(), m_converter.Image(), stroke))
            reports.emplace_back(report.begin(), report.end());
    }
    return reports;
}
