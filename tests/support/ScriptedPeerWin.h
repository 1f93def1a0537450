// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted peer on Windows: a named pipe, standing in for the converter's device, served
// with canned replies. The stand-in seam (NUBREL_WIN_DEVICE_PIPE) points the link at it for
// the peer's life. Included by FakeHidraw.h.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/PipeReportServer.h"
#include "support/EnvVar.h"

namespace testsupport {

// Each request (report ID and output payload) is recorded and handed to the script, whose
// answer goes back as one input report; no answer means silence. The stand-in's reports
// carry 64-byte payloads both ways, so no other lengths can be asked for.
class ScriptedPeer {
public:
    using Payload = std::array<std::uint8_t, 64>;
    using Script = std::function<std::optional<Payload>(const Payload& request)>;

    ScriptedPeer(const std::string& /*root*/, Script script, int inputBytes = 64, int outputBytes = 64)
        : m_script(std::move(script)), m_name(PipeReportServer::UniqueName("nubrel-peer")),
          m_env("NUBREL_WIN_DEVICE_PIPE", m_name)
    {
        if (inputBytes != 64 || outputBytes != 64)
            throw std::invalid_argument("the pipe stand-in has 64-byte reports only");
        m_server.emplace(m_name, [this](const PipeReportServer::Report& report) { return Serve(report); });
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::string NodePath() const { return m_name; }

    // Every report received so far, whole: report ID first, then the output payload.
    std::vector<std::vector<std::uint8_t>> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    PipeReportServer::Answer Serve(const PipeReportServer::Report& report)
    {
        Payload request{};
        std::copy(report.begin() + 1, report.end(), request.begin());
        {
            std::lock_guard lock(m_mutex);
            m_requests.emplace_back(report.begin(), report.end());
        }
        PipeReportServer::Answer answer;
        if (const std::optional<Payload> reply = m_script(request)) {
            answer.report.emplace();  // report ID 0, then the reply
            std::copy(reply->begin(), reply->end(), answer.report->begin() + 1);
        }
        return answer;
    }

    Script m_script;
    std::string m_name;
    testsupport::EnvVar m_env;
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_requests;
    std::optional<PipeReportServer> m_server;  // last: stops serving before the rest goes
};

}  // namespace testsupport
