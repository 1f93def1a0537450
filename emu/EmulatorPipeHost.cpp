// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatorPipeHost.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Keeps a converter reachable over a Windows pipe, with an optional second pipe for its keyboard
// reports. Construction calls Plug, which builds the servers; a request the settings server
// receives goes through Respond, and the reply goes back with its delay and a follow-up step.
// Typed strokes go the other way, as reports pushed to the broadcaster. m_plugMutex guards both
// server pointers, and a non-null m_server is what counts as plugged.
EmulatorPipeHost::EmulatorPipeHost(const EmulatedConverter& converter, const std::string& pipeName,
                                   KeyboardInterface keyboard)
    : ServedConverter(converter), m_pipeName(pipeName), m_keyboard(keyboard)
{
    Plug();
}

EmulatorPipeHost::~EmulatorPipeHost() { Unplug(); }

void EmulatorPipeHost::Plug()
{
    std::lock_guard lock(m_plugMutex);
    if (m_server)
        return;
    m_server = std::make_unique<PipeReportServer>(m_pipeName, [this](const PipeReportServer::Report& report) {
        EmulatedConverter::Report request;
        std::memcpy(request.data(), report.data() + 1, request.size());  // byte 0 is the report ID
        // Shared because the after callback below keeps its own reference: the result has to
        // outlive this handler for NotifyStored to be called on it.
        auto answered = std::make_shared<Answered>(Respond(request));
        PipeReportServer::Answer answer;
        if (answered->reply) {
            answer.report.emplace();  // report ID 0, then the reply
            std::memcpy(answer.report->data() + 1, answered->reply->data(), answered->reply->size());
        }
        answer.lateMs = answered->lateMs;
        answer.after = [answered] { answered->NotifyStored(); };
        return answer;
    });
    if (m_keyboard != KeyboardInterface::None)
        m_keyboardServer = std::make_unique<PipeReportBroadcaster>(KeyboardPath());
}

void EmulatorPipeHost::Unplug()
{
    std::lock_guard lock(m_plugMutex);
    m_keyboardServer.reset();
    m_server.reset();
}

bool EmulatorPipeHost::IsPlugged() const
{
    std::lock_guard lock(m_plugMutex);
    return m_server != nullptr;
}

std::string EmulatorPipeHost::UniquePipeName() { return PipeReportServer::UniqueName("nubrel-emu"); }

// With the pipe name P, gives P alone, P;P-keyboard or P-keyboard;P.
std::string EmulatorPipeHost::EnvironmentValue() const
{
    switch (m_keyboard) {
    case KeyboardInterface::None: return m_pipeName;
    case KeyboardInterface::AfterSettings: return m_pipeName + ";" + KeyboardPath();
    case KeyboardInterface::BeforeSettings: return KeyboardPath() + ";" + m_pipeName;
    }
    return m_pipeName;
}

bool EmulatorPipeHost::Type(const std::vector<emukeyboard::Stroke>& strokes)
{
    return SendKeyboardReports(TypedReports(strokes));
}

// Holds m_plugMutex throughout, so Unplug cannot destroy the broadcaster between two reports. True
// means the reports were handed to Send, not that a reader got them.
bool EmulatorPipeHost::SendKeyboardReports(const std::vector<std::vector<std::uint8_t>>& reports)
{
    std::lock_guard lock(m_plugMutex);
    if (!m_keyboardServer)
        return false;
    for (const std::vector<std::uint8_t>& report : reports) {
        // Report ID 0 first: the keyboard numbers no reports.
        std::vector<std::uint8_t> message(report.size() + 1, 0);
        std::copy(report.begin(), report.end(), message.begin() + 1);
        m_keyboardServer->Send(message);
    }
    return true;
}
