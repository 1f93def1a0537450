// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration being edited, with one owner: the base (what the converter or the open
// file holds), the current configuration (the base plus the pending edits) and where the
// base came from. Every edit is a small command on the session; what is pending is never
// stored, it is the difference between base and current, so that an edit taken back leaves
// nothing pending. Views (the settings pages) show the current configuration and send
// their edits here; a write or a save moves the base.
//
// Every change is reported to one observer with the configuration before and after it, so
// that a history can keep the steps (a configuration is a few hundred bytes) and take one
// back by loading its `before`. Consecutive steps of the judgement time's up-down control
// make one step of the history (edit::SetJudgementTime).
//
// The session also says which parts (the settings pages' shares) the user touched since the
// base last moved: an edit from a page touches its part even when it leaves the value as it
// was (a radio button clicked again). A write carries the touched parts whole and leaves
// the others as the base holds them.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/ConverterConfig.h"

// Where the base configuration came from.
struct ConfigOrigin {
    enum class Kind {
        Start,      // nothing read or opened yet: the start values
        Converter,  // read from a converter
        File,       // opened from (or saved to) a configuration file
        Unnamed,    // edited without a converter or a file; not saved yet
        Lost,       // read from a converter that went away; the edits wait for it
    };
    Kind kind = Kind::Start;
    // Converter, Lost: its version text. File: the converter the file was made for (may be empty).
    std::string converterVersion;
    std::string path;  // File: the file's path

    bool operator==(const ConfigOrigin&) const = default;
};

// The parts of the configuration, as the settings pages divide it: each page edits one, and
// the image bytes that no page shows (the romaji table) are one more.
enum class EditPart : std::uint8_t {
    Function,   // record bytes 2..6 and 9: kept byte, judgement time, options, keyboard type
    KeyMap1,    // the thumb outputs (record bytes 7, 8) and the main key block's slots
    KeyMap2,    // the extended key block's slots
    KanaNone,   // thumb map 0
    KanaLeft,   // thumb map 1
    KanaRight,  // thumb map 2
    ImageRest,  // image bytes no page shows
    None,       // an edit from no page: touches nothing
};
inline constexpr std::size_t kEditPartCount = 7;
using EditParts = std::bitset<kEditPartCount>;
// The kana map part of thumb map map (0..2).
constexpr EditPart KanaPart(std::size_t map) { return static_cast<EditPart>(static_cast<std::size_t>(EditPart::KanaNone) + map); }

// The key remap slots each key page edits. The extended block leaves out CTRL, SHIFT, ALT
// and 英字, which only the main key block edits; together they cover every slot.
using KeyShare = std::bitset<kKeyRemapSize>;
const KeyShare& MainKeyBlockShare();
const KeyShare& ExtendedKeyBlockShare();

// Whether a and b differ in the part's bytes.
bool PartDiffers(EditPart part, const ConverterConfig& a, const ConverterConfig& b);

// The edits, one struct each.
namespace edit {
// One settings record byte a page shows (judgement time, option bytes, thumb outputs,
// keyboard type); the kept byte is no setting.
struct SetSetting {
    std::size_t byte;  // FunctionSettings::kJudgementTime .. kKeyboardType
    std::uint8_t value;
};
// The judgement time. step: one step of the up-down control (a click on its arrows, the
// up or down key); it merges with the step just before when that was one too, so that
// stepping 50 to 80 is one step of the history.
struct SetJudgementTime {
    std::uint8_t value;
    bool step = false;
};
// The three option bytes (record bytes 4..6) at once: one check box click may change
// companion bits in more than one of them.
struct SetOptions {
    std::uint8_t first, second, third;
};
// The usage code a device key sends (key remap table).
struct SetKeyCode {
    std::uint8_t deviceKey;  // 0 .. kKeyRemapSize - 1
    std::uint8_t usage;
};
// The kana code of one slot of a thumb map.
struct SetKana {
    std::size_t map;    // 0 no thumb, 1 left, 2 right
    std::uint8_t slot;  // 0 .. kThumbMapSize - 1
    std::uint8_t kana;
};
// A whole configuration (an opened file, a layout). With a converter the kept settings
// byte stays the converter's own.
struct LoadConfig {
    ConverterConfig config;
};
// Every edit dropped: current becomes the base again.
struct BackToBase {};
// The start values (ConverterConfig::Factory), as LoadConfig loads them.
struct Factory {};
// One page's part back to the start values, the rest left as it is: a key block (the main
// block with its thumb outputs) or a kana map. Not for the other parts.
struct PartToFactory {
    EditPart part;
};
}  // namespace edit

using EditCommand = std::variant<edit::SetSetting, edit::SetJudgementTime, edit::SetOptions, edit::SetKeyCode, edit::SetKana,
                                 edit::LoadConfig, edit::BackToBase, edit::Factory, edit::PartToFactory>;

class EditSession {
public:
    // One change, as the observer gets it. edit: an edit command changed the current
    // configuration; otherwise the base moved (attach, open, save, write) and current with it.
    struct Step {
        ConverterConfig before;  // current before the change
        ConverterConfig after;   // current after it
        bool edit;
        EditParts touchedBefore;  // the touched parts before the change
        EditParts touchedAfter;   // and after it
        std::uint64_t base = 0;   // which base the step was made against (a count of its moves)
    };
    using Observer = std::function<void(const Step&)>;

    // Starts at the start values, origin Start.
    EditSession();

    // The one observer (replaces any earlier one); called after every change that moved
    // the base or the current configuration.
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    const ConverterConfig& Base() const { return m_base; }
    const ConverterConfig& Current() const { return m_current; }
    const ConfigOrigin& Origin() const { return m_origin; }
    bool HasConverter() const { return m_origin.kind == ConfigOrigin::Kind::Converter; }

    // Runs an edit. False when it changed nothing (the value was already there, or the
    // command names a byte no edit may touch). Loading (LoadConfig, Factory) with nothing
    // read or opened makes the start values an unnamed configuration to edit against.
    // source: the page the edit came from; a valid edit touches its part, changed or not.
    // A load touches exactly the parts where it differs from the base; BackToBase none.
    bool Execute(const EditCommand& command, EditPart source = EditPart::None);

    // A converter was read: its configuration is base and current, nothing is pending.
    void AttachConverter(std::string version, const ConverterConfig& config);
    // A file was opened without a converter: base and current.
    void OpenFile(std::string path, std::string converterVersion, const ConverterConfig& config);
    // The current configuration was saved to path: with no converter it is now the base of
    // a file; with a converter the edits stay pending against the converter.
    void Saved(std::string path, std::string converterVersion);
    // Parts of target (what a write sent) that reached the converter: they join the base.
    void Written(const ConverterConfig& target, bool settings, bool image);
    // The converter now holds config (a backup written back): the base; edits stay pending.
    void Rebase(const ConverterConfig& config);
    // The converter went away: what is shown stays, as the base of nothing (origin Start).
    void DropConverter();
    // The converter went away with edits pending: base, current, touched parts and history
    // stay, waiting for it (origin Lost).
    void KeepForLostConverter();
    // Whether a converter read now (version, config) is the one the edits of a Lost session
    // were made against: the same version text and the configuration of the base.
    bool IsLostConverter(const std::string& version, const ConverterConfig& config) const;
    // A converter was read while the session was Lost: it becomes the base and the touched
    // parts of current are carried over onto it, pending again (its own kept byte stays).
    // The same converter as the lost one keeps the history too.
    void Reattach(std::string version, const ConverterConfig& config);
    // Whatever is pending becomes the base (nothing left to write it to).
    void AcceptCurrent();

    // Whether an edit from the part's page ran (or a load changed it) since the base last
    // moved (attach, open, save of a file, loss, AcceptCurrent) or the flags were cleared.
    bool Touched(EditPart part) const { return part != EditPart::None && m_touched.test(static_cast<std::size_t>(part)); }
    const EditParts& TouchedParts() const { return m_touched; }
    bool AnyTouched() const { return m_touched.any(); }
    // Touched parts that travel in the settings record (function, main key block) and in the image.
    bool SettingsTouched() const { return Touched(EditPart::Function) || Touched(EditPart::KeyMap1); }
    bool ImageTouched() const;
    // Sets or clears one part's flag; ClearTouched clears them all (after a write went through).
    void SetTouched(EditPart part, bool touched);
    void ClearTouched();
    // What a write or a save carries: the base with the touched parts of current; the record
    // whole when a part of it is touched. The kept settings byte is current's.
    ConverterConfig Outgoing() const;

    // The history of the edits: each step that ran an edit command can be taken back and done
    // again, configuration and touched parts together, so that taking back every step leaves
    // nothing pending. A new edit drops the steps taken back. A write keeps the history: a
    // step from before it changes what is shown, not the converter, and its parts count as
    // touched where they then differ from the base. Any other move of the base (attach, open,
    // save, a lost converter let go) drops the whole history.
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The step Undo takes back and the one Redo does again; nullptr when there is none.
    const Step* UndoStep() const { return m_undo.empty() ? nullptr : &m_undo.back(); }
    const Step* RedoStep() const { return m_redo.empty() ? nullptr : &m_redo.back(); }
    // False when there was nothing to take back (to do again). The observer sees the change
    // as an edit step of its own.
    bool Undo();
    bool Redo();

    // Whether anything is pending.
    bool Changed() const { return m_base != m_current; }
    // The pending edits item by item, in Diff's order.
    const std::vector<ConfigChange>& Changes() const;
    // Whether the section holds a pending edit.
    bool SectionChanged(ConfigSection section) const;
    // Whether any of these settings record bytes, or image bytes [offset, offset + length),
    // differs from the base.
    bool RecordChanged(std::initializer_list<std::size_t> bytes) const;
    bool ImageChanged(std::size_t offset, std::size_t length = 1) const;

private:
    // Sets current, notifies; false when nothing changed.
    bool SetCurrent(const ConverterConfig& config, bool edit, const EditParts& touched);
    // Sets current as SetCurrent does, folded into the step on top of the history; a step
    // that ends where it began is dropped.
    bool MergeCurrent(const ConverterConfig& config, const EditParts& touched);
    // Puts current and the touched parts to what a step left before or after it; notifies.
    void Restore(const ConverterConfig& config, const EditParts& touched);
    void SetBase(const ConverterConfig& base, const ConverterConfig& current, bool keepTouched,
                 bool keepHistory = false);
    // The touched parts to restore with a step's configuration: the step's own while the base
    // is the one it was made against, otherwise the parts where config differs from the base.
    EditParts TouchedFor(const Step& step, const ConverterConfig& config, const EditParts& stored) const;
    ConverterConfig Loaded(ConverterConfig config) const;

    ConverterConfig m_base;
    ConverterConfig m_current;
    ConfigOrigin m_origin;
    EditParts m_touched;
    std::vector<Step> m_undo;  // oldest first
    std::vector<Step> m_redo;  // the last one taken back last
    std::uint64_t m_baseMoves = 0;
    // Whether the step on top of the history was a step of the judgement time's up-down
    // control and nothing has happened since: the next such step merges with it.
    bool m_stepOpen = false;
    Observer m_observer;
    mutable std::optional<std::vector<ConfigChange>> m_changes;  // Diff(base, current), made when asked
};
