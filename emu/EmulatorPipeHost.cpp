// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatorPipeHost.h"

#include <cstring>
#include <utility>

CEmulatorPipeHost::CEmulatorPipeHost(const CEmulatedConverter& converter, const std::string& pipeName)
    : CServedConverter(converter), m_pipeName(pipeName)
{
    Plug();
}

CEmulatorPipeHost::~CEmulatorPipeHost() { Unplug(); }

void CEmulatorPipeHost::Plug()
{
    std::lock_guard lock(m_plugMutex);
    if (m_server)
        return;
    m_server = std::make_unique<CPipeReportServer>(m_pipeName, [this](const CPipeReportServer::Report& report) {
        CEmulatedConverter::Report request;
        std::memcpy(request.data(), report.data() + 1, request.size());  // byte 0 is the report ID
        auto answered = std::make_shared<Answered>(Respond(request));
        CPipeReportServer::Answer answer;
        if (answered->reply) {
            answer.report.emplace();  // report ID 0, then the reply
            std::memcpy(answer.report->data() + 1, answered->reply->data(), answered->reply->size());
        }
        answer.lateMs = answered->lateMs;
        answer.after = [answered] { answered->NotifyStored(); };
        return answer;
    });
}

void CEmulatorPipeHost::Unplug()
{
    std::lock_guard lock(m_plugMutex);
    m_server.reset();
}

bool CEmulatorPipeHost::IsPlugged() const
{
    std::lock_guard lock(m_plugMutex);
    return m_server != nullptr;
}

std::string CEmulatorPipeHost::UniquePipeName() { return CPipeReportServer::UniqueName("nubrel-emu"); }
