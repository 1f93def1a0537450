// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/EditSession.h"

#include <algorithm>
#include <utility>

EditSession::EditSession() : m_base(ConverterConfig::Factory()), m_current(m_base) {}

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

ConverterConfig EditSession::Loaded(ConverterConfig config) const
{
    // A converter keeps its own kept byte whatever a file says.
    return HasConverter() ? WithKeptByteOf(std::move(config), m_base.record) : config;
}

bool EditSession::Execute(const EditCommand& command)
{
    using namespace FunctionSettings;
    ConverterConfig next = m_current;
    const bool valid = std::visit(
        Overloaded{
            [&](const edit::SetSetting& c) {
                if (c.byte <= kKeptByte || c.byte > kKeyboardType)
                    return false;
                At(next.record, c.byte) = c.value;
                return true;
            },
            [&](const edit::SetJudgementTime& c) {
                At(next.record, kJudgementTime) = c.value;
                return true;
            },
            [&](const edit::SetKeyCode& c) {
                if (c.deviceKey >= kKeyRemapSize)
                    return false;
                next.image[kKeyRemapOffset + c.deviceKey] = c.usage;
                return true;
            },
            [&](const edit::SetKana& c) {
                if (c.map >= kThumbMapCount || c.slot >= kThumbMapSize)
                    return false;
                next.image[kThumbMapOffset[c.map] + c.slot] = c.kana;
                return true;
            },
            [&](const edit::LoadConfig& c) {
                next = Loaded(c.config);
                return true;
            },
            [&](const edit::BackToBase&) {
                next = m_base;
                return true;
            },
            [&](const edit::Factory&) {
                next = Loaded(ConverterConfig::Factory());
                return true;
            },
        },
        command);
    if (!valid)
        return false;
    const bool load = std::holds_alternative<edit::LoadConfig>(command) || std::holds_alternative<edit::Factory>(command);
    if (load && m_origin.kind == ConfigOrigin::Kind::Start) {
        // Nothing to count the edits against but what is shown: an unnamed configuration.
        m_origin = {ConfigOrigin::Kind::Unnamed, {}, {}};
        m_base = m_current;
    }
    return SetCurrent(next, true);
}

bool EditSession::SetCurrent(const ConverterConfig& config, bool edit)
{
    if (config == m_current)
        return false;
    Step step{m_current, config, edit};
    m_current = config;
    m_changes.reset();
    if (m_observer)
        m_observer(step);
    return true;
}

void EditSession::SetBase(const ConverterConfig& base, const ConverterConfig& current)
{
    Step step{m_current, current, false};
    m_base = base;
    m_current = current;
    m_changes.reset();
    if (m_observer)
        m_observer(step);
}

void EditSession::AttachConverter(std::string version, const ConverterConfig& config)
{
    m_origin = {ConfigOrigin::Kind::Converter, std::move(version), {}};
    SetBase(config, config);
}

void EditSession::OpenFile(std::string path, std::string converterVersion, const ConverterConfig& config)
{
    m_origin = {ConfigOrigin::Kind::File, std::move(converterVersion), std::move(path)};
    SetBase(config, config);
}

void EditSession::Saved(std::string path, std::string converterVersion)
{
    if (HasConverter())
        return;
    m_origin = {ConfigOrigin::Kind::File, std::move(converterVersion), std::move(path)};
    SetBase(m_current, m_current);
}

void EditSession::Written(const ConverterConfig& target, bool settings, bool image)
{
    ConverterConfig base = m_base;
    if (settings)
        base.record = target.record;
    if (image)
        base.image = target.image;
    SetBase(base, m_current);
}

void EditSession::Rebase(const ConverterConfig& config) { SetBase(config, m_current); }

void EditSession::DropConverter()
{
    m_origin = {};
    SetBase(m_current, m_current);
}

void EditSession::AcceptCurrent() { SetBase(m_current, m_current); }

const std::vector<ConfigChange>& EditSession::Changes() const
{
    if (!m_changes)
        m_changes = Diff(m_base, m_current);
    return *m_changes;
}

bool EditSession::SectionChanged(ConfigSection section) const
{
    const std::vector<ConfigChange>& changes = Changes();
    return std::any_of(changes.begin(), changes.end(),
                       [section](const ConfigChange& change) { return change.section == section; });
}

bool EditSession::RecordChanged(std::initializer_list<std::size_t> bytes) const
{
    return std::any_of(bytes.begin(), bytes.end(), [this](std::size_t byte) {
        return FunctionSettings::At(m_base.record, byte) != FunctionSettings::At(m_current.record, byte);
    });
}

bool EditSession::ImageChanged(std::size_t offset, std::size_t length) const
{
    return !std::equal(m_base.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       m_base.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset + length),
                       m_current.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}
