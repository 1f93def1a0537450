// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatorPipeHost.h"

#include <cstring>
#include <utility>

EmulatorPipeHost::EmulatorPipeHost(const EmulatedConverter& converter, const std::string& pipeName)
    : ServedConverter(converter), m_pipeName(pipeName)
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
}

void EmulatorPipeHost::Unplug()
{
    std::lock_guard lock(m_plugMutex);
    m_server.reset();
}

bool EmulatorPipeHost::IsPlugged() const
{
    std::lock_guard lock(m_plugMutex);
    return m_server != nullptr;
}

std::string EmulatorPipeHost::UniquePipeName() { return PipeReportServer::UniqueName("nubrel-emu"); }
