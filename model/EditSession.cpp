// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/EditSession.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

// Holds the configuration being edited, m_current, beside m_base, the one its edits are counted
// against, with a touched flag for each part and an undo history. Execute applies a command to a
// copy and commits it through SetCurrent or MergeCurrent, Undo and Redo go through Restore, and
// SetBase moves the base and raises m_baseMoves. These four commit steps drop the cached change
// list and report a Step to m_observer once the new state is in place. Outgoing lays the touched
// parts over the base to form what a write sends.
EditSession::EditSession() : m_base(ConverterConfig::Factory()), m_current(m_base) {}

namespace {

// Merges the lambdas given to std::visit into one overload set. A command type that no lambda
// accepts is a compile error, so a new command cannot be forgotten in Execute.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Both ends of a range are included, so {0x41, 0x41} sets one key.
KeyShare ShareOf(std::initializer_list<std::pair<std::size_t, std::size_t>> ranges)
{
    KeyShare share;
    for (auto [first, last] : ranges)
        for (std::size_t d = first; d <= last; ++d)
            share.set(d);
    return share;
}

bool ImageDiffers(const ConverterConfig& a, const ConverterConfig& b, std::size_t offset, std::size_t length)
{
    // The three-iterator form of std::equal reads as many bytes from b as from a, so offset +
    // length must stay inside the image.
    return !std::equal(a.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       a.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset + length),
                       b.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

bool RecordDiffers(const ConverterConfig& a, const ConverterConfig& b, std::initializer_list<std::size_t> bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [&](std::size_t byte) {
        return FunctionSettings::At(a.record, byte) != FunctionSettings::At(b.record, byte);
    });
}

bool ShareDiffers(const ConverterConfig& a, const ConverterConfig& b, const KeyShare& share)
{
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (share.test(d) && a.image[kKeyRemapOffset + d] != b.image[kKeyRemapOffset + d])
            return true;
    return false;
}

// Copies the part's image bytes from one configuration into another.
void CopyImagePart(EditPart part, const ConverterConfig& from, ConverterConfig& to)
{
    const auto copy = [&](std::size_t offset, std::size_t length) {
        std::copy_n(from.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset), length,
                    to.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    // A key block is scattered over the remap table, so its keys are copied one by one and the
    // others in the target keep their value.
    const auto copyShare = [&](const KeyShare& share) {
        for (std::size_t d = 0; d < kKeyRemapSize; ++d)
            if (share.test(d))
                to.image[kKeyRemapOffset + d] = from.image[kKeyRemapOffset + d];
    };
    // Only image bytes are copied. Function has none, and the two thumb outputs of KeyMap1 lie in
    // the record, so callers must carry record bytes themselves.
    switch (part) {
    case EditPart::KeyMap1:
        copyShare(MainKeyBlockShare());
        break;
    case EditPart::KeyMap2:
        copyShare(ExtendedKeyBlockShare());
        break;
    case EditPart::KanaNone:
    case EditPart::KanaLeft:
    case EditPart::KanaRight:
        // Turns the part into a map index 0 to 2, which needs the three Kana parts to be
        // consecutive and in the order of kThumbMapOffset.
        copy(kThumbMapOffset[static_cast<std::size_t>(part) - static_cast<std::size_t>(EditPart::KanaNone)], kThumbMapSize);
        break;
    case EditPart::ImageRest:
        copy(kRomajiOffset, kRomajiSize);
        break;
    case EditPart::Function:
    case EditPart::None:
        break;
    }
}

}  // namespace

// The two shares overlap on 0x00, 0x41, 0x49, 0x4C and 0x54, and together they cover 0x00 to 0x83.
// A difference in an overlapping code counts for both parts, and copying either part carries it.
const KeyShare& MainKeyBlockShare()
{
    static const KeyShare share = ShareOf({{0x00, 0x35}, {0x41, 0x41}, {0x49, 0x49}, {0x4C, 0x4C}, {0x52, 0x5A},
                                           {0x5C, 0x5C}, {0x67, 0x68}, {0x6A, 0x6A}, {0x6F, 0x6F}, {0x72, 0x72}});
    return share;
}

const KeyShare& ExtendedKeyBlockShare()
{
    static const KeyShare share = [] {
        KeyShare s = ShareOf({{0x00, 0x00}, {0x36, 0x54}, {0x5B, 0x66}, {0x69, 0x6E}, {0x70, 0x71}, {0x73, 0x83}});
        // The ranges above sweep in these four codes, which belong to the main block alone. Left
        // in, a change to one of them would mark KeyMap2 as well.
        for (const std::size_t d : {std::size_t{0x52}, std::size_t{0x53}, std::size_t{0x5C}, std::size_t{0x6A}})
            s.reset(d);
        return s;
    }();
    return share;
}

bool PartDiffers(EditPart part, const ConverterConfig& a, const ConverterConfig& b)
{
    using namespace FunctionSettings;
    switch (part) {
    case EditPart::Function:
        // The two thumb outputs are left out because they count under KeyMap1; a changed thumb
        // output does not mark Function.
        return RecordDiffers(a, b, {kKeptByte, kJudgementTime, kOption1, kOption2, kOption3, kKeyboardType});
    case EditPart::KeyMap1:
        return RecordDiffers(a, b, {kRightThumb, kLeftThumb}) || ShareDiffers(a, b, MainKeyBlockShare());
    case EditPart::KeyMap2:
        return ShareDiffers(a, b, ExtendedKeyBlockShare());
    case EditPart::KanaNone:
    case EditPart::KanaLeft:
    case EditPart::KanaRight:
        return ImageDiffers(a, b, kThumbMapOffset[static_cast<std::size_t>(part) - static_cast<std::size_t>(EditPart::KanaNone)],
                            kThumbMapSize);
    case EditPart::ImageRest:
        return ImageDiffers(a, b, kRomajiOffset, kRomajiSize);
    case EditPart::None:
        break;
    }
    return false;
}

// LoadConfig and Factory both pass through here. With a base kept byte of 0x05 and a file holding
// 0x00, the result holds 0x05 while a converter is attached or lost; otherwise the file's byte
// stays.
ConverterConfig EditSession::Loaded(ConverterConfig config) const
{
    // A converter keeps its own kept byte whatever a file says, and so do the edits kept
    // for one that went away.
    const bool converters = HasConverter() || m_origin.kind == ConfigOrigin::Kind::Lost;
    return converters ? WithKeptByteOf(std::move(config), m_base.record) : config;
}

// Commands work on next, so a refused one leaves the session as it was. source names the part the
// edit is made on. The result tells whether the configuration changed: it is false for a refused
// command, but also for one that only sets a touched flag, even though that adds an undo step.
bool EditSession::Execute(const EditCommand& command, EditPart source)
{
    using namespace FunctionSettings;
    ConverterConfig next = m_current;
    const bool valid = std::visit(
        Overloaded{
            [&](const edit::SetSetting& c) {
                // Lets through bytes 3 to 9. The kept byte cannot be set this way, as it belongs
                // to the converter.
                if (c.byte <= kKeptByte || c.byte > kKeyboardType)
                    return false;
                At(next.record, c.byte) = c.value;
                return true;
            },
            [&](const edit::SetJudgementTime& c) {
                At(next.record, kJudgementTime) = c.value;
                return true;
            },
            [&](const edit::SetOptions& c) {
                // The three option bytes are replaced whole, so the sender must fill in the bits
                // that no check box shows as well.
                At(next.record, kOption1) = c.first;
                At(next.record, kOption2) = c.second;
                At(next.record, kOption3) = c.third;
                return true;
            },
            [&](const edit::SetKeyCode& c) {
                // The remap table is only a part of the image, so a larger code would write into
                // bytes that belong to something else.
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
            [&](const edit::PartToFactory& c) {
                // Of the parts with a factory state here, only KeyMap1 has record bytes, which
                // CopyImagePart does not reach. Function, ImageRest and None are refused.
                switch (c.part) {
                case EditPart::KeyMap1:
                    At(next.record, kRightThumb) = kStartRightThumb;
                    At(next.record, kLeftThumb) = kStartLeftThumb;
                    break;
                case EditPart::KeyMap2:
                case EditPart::KanaNone:
                case EditPart::KanaLeft:
                case EditPart::KanaRight:
                    break;
                case EditPart::Function:
                case EditPart::ImageRest:
                case EditPart::None:
                    return false;
                }
                CopyImagePart(c.part, ConverterConfig::Factory(), next);
                return true;
            },
        },
        command);
    if (!valid)
        return false;
    const bool load = std::holds_alternative<edit::LoadConfig>(command) || std::holds_alternative<edit::Factory>(command);
    // Happens only on the first load after the start. The origin is Unnamed afterwards, so a
    // second load is compared with this same base.
    if (load && m_origin.kind == ConfigOrigin::Kind::Start) {
        // Nothing to count the edits against but what is shown: an unnamed configuration.
        m_origin = {ConfigOrigin::Kind::Unnamed, {}, {}};
        m_base = m_current;
    }
    EditParts touched = m_touched;
    if (load) {
        // A loaded configuration is an edit of every part it changes, and of no other.
        touched.reset();
        // Compares with the base, not with what was shown before. Loading a configuration equal to
        // the base therefore clears the flags, earlier ones included.
        for (std::size_t p = 0; p < kEditPartCount; ++p)
            touched.set(p, PartDiffers(static_cast<EditPart>(p), m_base, next));
    } else if (std::holds_alternative<edit::BackToBase>(command)) {
        touched.reset();
    } else if (source != EditPart::None) {
        // Set even when the new value equals the base, so a part edited back to its base value by
        // hand remains touched.
        touched.set(static_cast<std::size_t>(source));
    }
    const auto* judgement = std::get_if<edit::SetJudgementTime>(&command);
    const bool step = judgement && judgement->step;
    // Successive judgement time steps become one undo entry: 100 to 101 to 102 is undone in one go
    // to 100. An entry recorded over an earlier base is not extended, since its touched flags were
    // counted against that base.
    if (step && m_stepOpen && !m_undo.empty() && m_undo.back().base == m_baseMoves)
        return MergeCurrent(next, touched);
    // A grown history shows that SetCurrent recorded an entry. A command that changed nothing
    // leaves m_stepOpen alone and so does not break a run of steps.
    const std::size_t steps = m_undo.size();
    const bool changed = SetCurrent(next, true, touched);
    if (m_undo.size() != steps)
        m_stepOpen = step;
    return changed;
}

// Two steps are involved: the observer gets just this movement, such as 101 to 102, while the
// history entry keeps its first before value and only its end moves.
bool EditSession::MergeCurrent(const ConverterConfig& config, const EditParts& touched)
{
    const bool changed = config != m_current;
    if (!changed && touched == m_touched)
        return false;
    const Step step{m_current, config, true, m_touched, touched, m_baseMoves};
    m_current = config;
    m_touched = touched;
    m_changes.reset();
    Step& last = m_undo.back();
    last.after = config;
    last.touchedAfter = touched;
    // Going 100, 101, 100 empties the entry. If its first step also set a touched flag, the flags
    // still differ and the entry stays, so that undo can clear the flag.
    if (last.before == last.after && last.touchedBefore == last.touchedAfter) {
        // Stepped back to where the step began: nothing left to take back.
        m_undo.pop_back();
        m_stepOpen = false;
    }
    m_redo.clear();
    if (m_observer)
        m_observer(step);
    return changed;
}

// With edit false the state changes without an undo entry, as SetTouched and ClearTouched need.
// The result speaks of the configuration only; a change of flags alone is still stored and
// reported, but returns false.
bool EditSession::SetCurrent(const ConverterConfig& config, bool edit, const EditParts& touched)
{
    const bool changed = config != m_current;
    if (!changed && touched == m_touched)
        return false;
    // Must be built before the assignments below, since it copies the old state.
    Step step{m_current, config, edit, m_touched, touched, m_baseMoves};
    m_current = config;
    m_touched = touched;
    m_changes.reset();
    if (edit) {
        m_undo.push_back(step);
        m_redo.clear();
    }
    if (m_observer)
        m_observer(step);
    return changed;
}

// Leaves both histories alone, because Undo and Redo have already moved the entry. It has no test
// for an unchanged state, so each undo or redo reaches the observer.
void EditSession::Restore(const ConverterConfig& config, const EditParts& touched)
{
    Step step{m_current, config, true, m_touched, touched, m_baseMoves};
    m_current = config;
    m_touched = touched;
    m_changes.reset();
    if (m_observer)
        m_observer(step);
}

bool EditSession::Undo()
{
    if (m_undo.empty())
        return false;
    // Ends the run, so that the next judgement time step gets its own entry instead of stretching
    // the one now on top.
    m_stepOpen = false;
    m_redo.push_back(m_undo.back());
    m_undo.pop_back();
    // Taken from m_redo after the move; a reference into m_undo would dangle once pop_back has
    // run.
    const Step& step = m_redo.back();
    Restore(step.before, TouchedFor(step, step.before, step.touchedBefore));
    return true;
}

bool EditSession::Redo()
{
    if (m_redo.empty())
        return false;
    m_stepOpen = false;
    m_undo.push_back(m_redo.back());
    m_redo.pop_back();
    const Step& step = m_undo.back();
    Restore(step.after, TouchedFor(step, step.after, step.touchedAfter));
    return true;
}

// Stored flags are right only for the base they were recorded against. If a step was recorded at
// count 3 and a write raised m_baseMoves to 4, undoing it compares the restored configuration with
// the written base and flags the parts that differ.
EditParts EditSession::TouchedFor(const Step& step, const ConverterConfig& config,
                                   const EditParts& stored) const
{
    if (step.base == m_baseMoves)
        return stored;
    EditParts touched;
    for (std::size_t p = 0; p < kEditPartCount; ++p)
        touched.set(p, PartDiffers(static_cast<EditPart>(p), m_base, config));
    return touched;
}

void EditSession::SetBase(const ConverterConfig& base, const ConverterConfig& current, bool keepTouched,
                          bool keepHistory)
{
    // Marked as no edit and built before m_baseMoves goes up, so it carries the old count. current
    // may be m_current itself.
    Step step{m_current, current, false, m_touched, keepTouched ? m_touched : EditParts(), m_baseMoves};
    m_base = base;
    m_current = current;
    m_touched = step.touchedAfter;
    m_changes.reset();
    ++m_baseMoves;
    m_stepOpen = false;
    if (!keepHistory) {
        m_undo.clear();
        m_redo.clear();
    }
    if (m_observer)
        m_observer(step);
}

void EditSession::AttachConverter(std::string version, const ConverterConfig& config)
{
    // The origin is set before SetBase, so the observer already sees the new one when it is
    // called.
    m_origin = {ConfigOrigin::Kind::Converter, std::move(version), {}};
    SetBase(config, config, false);
}

void EditSession::OpenFile(std::string path, std::string converterVersion, const ConverterConfig& config)
{
    m_origin = {ConfigOrigin::Kind::File, std::move(converterVersion), std::move(path)};
    SetBase(config, config, false);
}

void EditSession::Saved(std::string path, std::string converterVersion)
{
    // With a converter attached a saved file changes nothing here: the edits are still counted
    // against the converter.
    if (HasConverter())
        return;
    m_origin = {ConfigOrigin::Kind::File, std::move(converterVersion), std::move(path)};
    SetBase(m_current, m_current, false);
}

void EditSession::Written(const ConverterConfig& target, bool settings, bool image)
{
    // Each half moves into the base only if its flag is set. After settings alone were written,
    // image differences still show in Changes.
    ConverterConfig base = m_base;
    if (settings)
        base.record = target.record;
    if (image)
        base.image = target.image;
    // The flags stay: a write that failed leaves the edits to be written again. So does the
    // history: undoing past a write changes what is shown, not the converter.
    SetBase(base, m_current, true, true);
}

void EditSession::Rebase(const ConverterConfig& config) { SetBase(config, m_current, true); }

// What is shown becomes its own base, so pending edits stay visible but no longer count as
// changes.
void EditSession::DropConverter()
{
    m_origin = {};
    SetBase(m_current, m_current, false);
}

// Only the kind changes. The version and the base must stay, because IsLostConverter recognises
// the returning converter by them.
void EditSession::KeepForLostConverter() { m_origin.kind = ConfigOrigin::Kind::Lost; }

// The base is compared whole, kept byte included, so one differing byte makes it another
// converter.
bool EditSession::IsLostConverter(const std::string& version, const ConverterConfig& config) const
{
    return m_origin.kind == ConfigOrigin::Kind::Lost && m_origin.converterVersion == version && m_base == config;
}

void EditSession::Reattach(std::string version, const ConverterConfig& config)
{
    // The same converter is back in the same state: edits, flags and history go on as they are,
    // and the observer is not called.
    if (IsLostConverter(version, config)) {
        m_origin.kind = ConfigOrigin::Kind::Converter;
        return;
    }
    // The touched parts of current over the new base, as a write would carry them.
    ConverterConfig current = config;
    // The record is taken whole, which brings along the old kept byte; the next statement puts
    // back the one of the converter now attached.
    if (SettingsTouched())
        current.record = m_current.record;
    current = WithKeptByteOf(std::move(current), config.record);
    for (std::size_t p = 0; p < kEditPartCount; ++p)
        if (m_touched.test(p))
            CopyImagePart(static_cast<EditPart>(p), m_current, current);
    m_origin = {ConfigOrigin::Kind::Converter, std::move(version), {}};
    SetBase(config, current, true);
}

void EditSession::AcceptCurrent() { SetBase(m_current, m_current, false); }

// KeyMap1 counts here even when only a thumb output, which is a record byte, was edited.
bool EditSession::ImageTouched() const
{
    return Touched(EditPart::KeyMap1) || Touched(EditPart::KeyMap2) || Touched(EditPart::KanaNone) ||
           Touched(EditPart::KanaLeft) || Touched(EditPart::KanaRight) || Touched(EditPart::ImageRest);
}

// Goes through SetCurrent with the configuration unchanged, so the observer is told but no undo
// entry arises. A flag that already has the value causes nothing.
void EditSession::SetTouched(EditPart part, bool touched)
{
    if (part == EditPart::None)
        return;
    EditParts parts = m_touched;
    parts.set(static_cast<std::size_t>(part), touched);
    SetCurrent(m_current, false, parts);
}

void EditSession::ClearTouched() { SetCurrent(m_current, false, EditParts()); }

// With only KanaLeft touched the result is the base with the left thumb map of m_current. A part
// that differs from the base but is not touched is not sent.
ConverterConfig EditSession::Outgoing() const
{
    using namespace FunctionSettings;
    ConverterConfig out = m_base;
    if (SettingsTouched())
        out.record = m_current.record;
    // Taken from m_current even when no setting is touched.
    At(out.record, kKeptByte) = At(m_current.record, kKeptByte);
    for (std::size_t p = 0; p < kEditPartCount; ++p)
        if (m_touched.test(p))
            CopyImagePart(static_cast<EditPart>(p), m_current, out);
    return out;
}

// The comparison runs on the first call after the cache was dropped. The returned reference must
// not be kept across an edit, which empties the cache.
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

// Looks at the bytes themselves, whatever the touched flags say. A length of 0 counts as
// unchanged.
bool EditSession::ImageChanged(std::size_t offset, std::size_t length) const
{
    return !std::equal(m_base.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       m_base.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset + length),
                       m_current.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}
