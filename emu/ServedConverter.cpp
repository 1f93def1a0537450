// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/ServedConverter.h"

#include <utility>

CServedConverter::Answered CServedConverter::Respond(const CEmulatedConverter::Report& request)
{
    Answered answered;
    bool stored = false;
    std::lock_guard lock(m_mutex);
    if (m_recording)
        m_requests.push_back(request);
    if (m_onRequest)
        m_onRequest(request, m_converter);
    answered.reply = m_converter.Respond(request, &stored);
    answered.lateMs = m_converter.TakeLate();
    if (stored && m_onStored) {
        answered.onStored = m_onStored;
        answered.stored = m_converter;
    }
    return answered;
}

void CServedConverter::Nack()
{
    std::lock_guard lock(m_mutex);
    m_converter.ArmNack();
}

void CServedConverter::Corrupt()
{
    std::lock_guard lock(m_mutex);
    m_converter.ArmCorrupt();
}

void CServedConverter::Silent()
{
    std::lock_guard lock(m_mutex);
    m_converter.SetSilent(true);
}

void CServedConverter::Answer()
{
    std::lock_guard lock(m_mutex);
    m_converter.SetSilent(false);
}

void CServedConverter::Late(int ms)
{
    std::lock_guard lock(m_mutex);
    m_converter.ArmLate(ms);
}

FunctionSettings::Record CServedConverter::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_converter.Settings();
}

void CServedConverter::SetSettings(const FunctionSettings::Record& record)
{
    std::lock_guard lock(m_mutex);
    m_converter.SetSettings(record);
}

ConfigImage CServedConverter::Image() const
{
    std::lock_guard lock(m_mutex);
    return m_converter.Image();
}

void CServedConverter::SetImage(const ConfigImage& image)
{
    std::lock_guard lock(m_mutex);
    m_converter.SetImage(image);
}

CEmulatedConverter CServedConverter::Converter() const
{
    std::lock_guard lock(m_mutex);
    return m_converter;
}

void CServedConverter::SetStoredHandler(StoredHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_onStored = std::move(handler);
}

void CServedConverter::RecordRequests(bool on)
{
    std::lock_guard lock(m_mutex);
    m_recording = on;
    m_requests.clear();
}

std::vector<CEmulatedConverter::Report> CServedConverter::TakeRequests()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_requests, {});
}

void CServedConverter::SetRequestHook(RequestHook hook)
{
    std::lock_guard lock(m_mutex);
    m_onRequest = std::move(hook);
}
