// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration being edited: sequences of edits and the difference they leave, the
// kept settings byte a converter keeps, where the base comes from, and the steps the
// observer sees.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/EditSession.h"

namespace {

using namespace FunctionSettings;
using Kind = ConfigOrigin::Kind;
using Section = ConfigSection;

constexpr std::uint8_t kKeyQ = 0x11;  // device key Q

// What the converter of the table holds: not the start values, so that Factory is an edit.
ConverterConfig ConverterHolds()
{
    ConverterConfig config = ConverterConfig::Factory();
    At(config.record, kKeptByte) = 0x5A;
    At(config.record, kJudgementTime) = 80;
    config.image[kThumbMapOffset[2] + 0x14] ^= 0x01;
    return config;
}

// A configuration file's: another kept byte, and a romaji sequence no page shows.
ConverterConfig FileHolds()
{
    ConverterConfig config = ConverterHolds();
    At(config.record, kKeptByte) = 0x33;
    config.image[RomajiSlotFor(4)->offset] ^= 0x01;
    return config;
}

struct SequenceCase {
    const char* name;
    Kind start;  // Converter: ConverterHolds() attached; Start: nothing
    std::vector<EditCommand> edits;
    std::set<Section> changed;
};

const SequenceCase kSequences[] = {
    {"NoEdit", Kind::Converter, {}, {}},
    {"JudgementTime", Kind::Converter, {edit::SetJudgementTime{60}}, {Section::Function}},
    // Derived, not stored: an edit taken back leaves nothing pending.
    {"EditedBack", Kind::Converter, {edit::SetJudgementTime{60}, edit::SetJudgementTime{80}}, {}},
    {"ThumbOutputIsAFunctionSetting", Kind::Converter, {edit::SetSetting{kRightThumb, 0x8B}}, {Section::Function}},
    {"KeptByteIsNoSetting", Kind::Converter, {edit::SetSetting{kKeptByte, 0x00}}, {}},
    {"KeyCode", Kind::Converter, {edit::SetKeyCode{kKeyQ, 0x04}}, {Section::KeyRemap}},
    {"KeyOutOfRange", Kind::Converter, {edit::SetKeyCode{kKeyRemapSize, 0x04}}, {}},
    {"KanaOnEachMap",
     Kind::Converter,
     {edit::SetKana{0, 0x14, 0x20}, edit::SetKana{1, 0x14, 0x21}, edit::SetKana{2, 0x14, 0x22}},
     {Section::KanaNone, Section::KanaLeft, Section::KanaRight}},
    {"OneOfEach",
     Kind::Converter,
     {edit::SetJudgementTime{60}, edit::SetKeyCode{kKeyQ, 0x04}, edit::SetKana{1, 0x14, 0x21}},
     {Section::Function, Section::KeyRemap, Section::KanaLeft}},
    // The file's kept byte does not reach a converter; its romaji sequence does.
    {"LoadKeepsTheConvertersKeptByte", Kind::Converter, {edit::LoadConfig{FileHolds()}}, {Section::Romaji}},
    {"LoadThenBackToBase",
     Kind::Converter,
     {edit::SetKeyCode{kKeyQ, 0x04}, edit::LoadConfig{FileHolds()}, edit::BackToBase{}},
     {}},
    {"Factory", Kind::Converter, {edit::Factory{}}, {Section::Function, Section::KanaRight}},
    {"FactoryThenEditBack",
     Kind::Converter,
     {edit::Factory{}, edit::SetJudgementTime{80}, edit::SetKana{2, 0x14, ConverterHolds().image[kThumbMapOffset[2] + 0x14]}},
     {}},
    // One page's part back to the start values; the other parts keep their edits.
    {"ThumbMapToFactory", Kind::Converter, {edit::PartToFactory{EditPart::KanaRight}}, {Section::KanaRight}},
    {"MainBlockToFactoryWithItsThumbOutputs",
     Kind::Converter,
     {edit::SetKeyCode{kKeyQ, 0x04}, edit::SetSetting{kRightThumb, 0x8B}, edit::SetKana{0, 0x14, 0x20},
      edit::PartToFactory{EditPart::KeyMap1}},
     {Section::KanaNone}},
    {"ExtendedBlockLeavesTheMainBlock", Kind::Converter, {edit::SetKeyCode{kKeyQ, 0x04}, edit::PartToFactory{EditPart::KeyMap2}}, {Section::KeyRemap}},
    {"FunctionPartHasNoPartToFactory", Kind::Converter, {edit::SetJudgementTime{60}, edit::PartToFactory{EditPart::Function}}, {Section::Function}},
    // Without a converter a loaded file counts against the start values, kept byte included.
    {"LoadWithNothingAttached", Kind::Start, {edit::LoadConfig{FileHolds()}}, {Section::Function, Section::KanaRight, Section::Romaji}},
    {"EditWithNothingAttached", Kind::Start, {edit::SetKana{0, 0x14, 0x20}}, {Section::KanaNone}},
};

class EditSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(EditSequence, LeavesTheDifferenceOfItsSections)
{
    const SequenceCase& c = GetParam();
    EditSession session;
    if (c.start == Kind::Converter)
        session.AttachConverter("NUBREL-EMU Ver1.00", ConverterHolds());
    for (const EditCommand& command : c.edits)
        session.Execute(command);

    std::set<Section> changed;
    for (const ConfigChange& change : session.Changes())
        changed.insert(change.section);
    EXPECT_EQ(changed, c.changed);
    for (int s = 0; s <= static_cast<int>(Section::Romaji); ++s)
        EXPECT_EQ(session.SectionChanged(static_cast<Section>(s)), c.changed.count(static_cast<Section>(s)) == 1) << s;
    EXPECT_EQ(session.Changed(), !c.changed.empty());
    if (c.start == Kind::Converter) {
        EXPECT_EQ(At(session.Current().record, kKeptByte), 0x5A);
        EXPECT_EQ(session.Base(), ConverterHolds());
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, EditSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditSession, ByteQueriesAnswerForTheBytesAPageShows)
{
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    session.Execute(edit::SetSetting{kLeftThumb, 0x8A});
    session.Execute(edit::SetKeyCode{kKeyQ, 0x04});
    EXPECT_TRUE(session.RecordChanged({kLeftThumb, kRightThumb}));
    EXPECT_FALSE(session.RecordChanged({kKeptByte, kJudgementTime, kOption1, kOption2, kOption3, kKeyboardType}));
    EXPECT_TRUE(session.ImageChanged(kKeyRemapOffset + kKeyQ));
    EXPECT_FALSE(session.ImageChanged(kKeyRemapOffset + kKeyQ + 1));
    EXPECT_TRUE(session.ImageChanged(kKeyRemapOffset, kKeyRemapSize));
    EXPECT_FALSE(session.ImageChanged(kThumbMapOffset[0], kThumbMapSize * kThumbMapCount));
}

// Each step carries the configuration before it: loading it takes the step back exactly,
// the converter's kept byte included.
TEST(EditSession, ObserverStepsTakeBackExactly)
{
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    std::vector<EditSession::Step> steps;
    session.SetObserver([&](const EditSession::Step& step) { steps.push_back(step); });
    const std::vector<EditCommand> edits = {edit::SetJudgementTime{60}, edit::LoadConfig{FileHolds()},
                                            edit::SetKeyCode{kKeyQ, 0x04}, edit::Factory{}};
    std::vector<ConverterConfig> seen{session.Current()};
    for (const EditCommand& command : edits) {
        ASSERT_TRUE(session.Execute(command));
        seen.push_back(session.Current());
    }
    EXPECT_FALSE(session.Execute(edit::Factory{}));  // nothing new: no step
    ASSERT_EQ(steps.size(), edits.size());
    session.SetObserver({});
    for (std::size_t i = steps.size(); i-- > 0;) {
        EXPECT_TRUE(steps[i].edit);
        EXPECT_EQ(steps[i].after, seen[i + 1]);
        session.Execute(edit::LoadConfig{steps[i].before});
        EXPECT_EQ(session.Current(), seen[i]) << i;
    }
    EXPECT_FALSE(session.Changed());
}

TEST(EditSession, WrittenPartsJoinTheBase)
{
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    session.Execute(edit::SetJudgementTime{60});
    session.Execute(edit::SetKeyCode{kKeyQ, 0x04});
    const ConverterConfig target = session.Current();
    int bases = 0;
    session.SetObserver([&](const EditSession::Step& step) { bases += step.edit ? 0 : 1; });

    session.Written(target, true, false);  // the image write failed
    EXPECT_EQ(bases, 1);
    EXPECT_FALSE(session.SectionChanged(Section::Function));
    EXPECT_TRUE(session.SectionChanged(Section::KeyRemap));
    session.Written(target, false, true);
    EXPECT_FALSE(session.Changed());
}

TEST(EditSession, OriginFollowsAttachOpenSaveAndLoss)
{
    EditSession session;
    EXPECT_EQ(session.Origin().kind, Kind::Start);
    session.Execute(edit::SetKana{0, 0x14, 0x20});
    EXPECT_EQ(session.Origin().kind, Kind::Start);
    EXPECT_TRUE(session.Changed());

    session.Execute(edit::LoadConfig{FileHolds()});
    EXPECT_EQ(session.Origin().kind, Kind::Unnamed);
    EXPECT_EQ(session.Base().image[kThumbMapOffset[0] + 0x14], 0x20);  // what was shown
    session.Saved("/tmp/a.nubrel", "");
    EXPECT_EQ(session.Origin(), (ConfigOrigin{Kind::File, "", "/tmp/a.nubrel"}));
    EXPECT_FALSE(session.Changed());

    session.AttachConverter("V", ConverterHolds());
    session.Execute(edit::LoadConfig{FileHolds()});
    session.Saved("/tmp/b.nubrel", "V");  // saved, but still pending for the converter
    EXPECT_EQ(session.Origin().kind, Kind::Converter);
    EXPECT_TRUE(session.Changed());

    session.DropConverter();  // what is shown stays, pending nowhere
    EXPECT_EQ(session.Origin().kind, Kind::Start);
    EXPECT_FALSE(session.Changed());
    EXPECT_EQ(At(session.Current().record, kKeptByte), 0x5A);

    session.OpenFile("/tmp/c.nubrel", "W", FileHolds());
    EXPECT_EQ(session.Origin(), (ConfigOrigin{Kind::File, "W", "/tmp/c.nubrel"}));
    session.Execute(edit::LoadConfig{ConverterHolds()});
    EXPECT_EQ(At(session.Current().record, kKeptByte), 0x5A);  // a file has no kept byte of its own to keep
}

// An edit as a page sends it: the command and the part of the page.
struct Sourced {
    EditCommand command;
    EditPart source;
};

struct TouchCase {
    const char* name;
    std::vector<Sourced> edits;
    std::set<EditPart> touched;
    std::set<Section> changed;   // base against current
    std::set<Section> outgoing;  // base against what a write carries
};

using P = EditPart;
const std::uint8_t kConvertersRightMapKana = ConverterHolds().image[kThumbMapOffset[2] + 0x14];
const std::uint8_t kOtherOption1 = At(ConverterHolds().record, kOption1) ^ 0x01;

const TouchCase kTouchCases[] = {
    {"NothingTouched", {}, {}, {}, {}},
    // A radio button clicked again, a judgement time stepped but not yet taken: touched,
    // nothing changed, the record still goes out whole.
    {"SameValueFromAPage", {{edit::SetSetting{kKeyboardType, kStartKeyboardType}, P::Function}}, {P::Function}, {}, {}},
    {"EditedBackStaysTouched",
     {{edit::SetJudgementTime{60}, P::Function}, {edit::SetJudgementTime{80}, P::Function}},
     {P::Function},
     {},
     {}},
    {"FromNoPageTouchesNothing", {{edit::SetKana{1, 0x14, 0x21}, P::None}}, {}, {Section::KanaLeft}, {}},
    {"ThumbOutputBelongsToTheMainKeyPage",
     {{edit::SetSetting{kRightThumb, 0x8B}, P::KeyMap1}},
     {P::KeyMap1},
     {Section::Function},
     {Section::Function}},
    {"OnlyTouchedPartsGoOut",
     {{edit::SetKana{0, 0x14, 0x20}, P::None}, {edit::SetKana{1, 0x14, 0x21}, P::KanaLeft}},
     {P::KanaLeft},
     {Section::KanaNone, Section::KanaLeft},
     {Section::KanaLeft}},
    {"TheRecordGoesWhole",
     {{edit::SetSetting{kOption1, kOtherOption1}, P::None}, {edit::SetSetting{kRightThumb, 0x8B}, P::KeyMap1}},
     {P::KeyMap1},
     {Section::Function},
     {Section::Function}},
    {"ExtendedKey", {{edit::SetKeyCode{0x76, 0xE3}, P::KeyMap2}}, {P::KeyMap2}, {Section::KeyRemap}, {Section::KeyRemap}},
    {"InvalidEditTouchesNothing", {{edit::SetKeyCode{kKeyRemapSize, 0x04}, P::KeyMap2}}, {}, {}, {}},
    // A load touches the parts it changes and no other, whatever was touched before.
    {"LoadTouchesWhatItChanges",
     {{edit::SetJudgementTime{80}, P::Function}, {edit::LoadConfig{FileHolds()}, P::None}},
     {P::ImageRest},
     {Section::Romaji},
     {Section::Romaji}},
    {"Factory", {{edit::Factory{}, P::None}}, {P::Function, P::KanaRight}, {Section::Function, Section::KanaRight},
     {Section::Function, Section::KanaRight}},
    {"FactoryEditedBackLeavesTheRightMapTouched",
     {{edit::Factory{}, P::None}, {edit::SetKana{2, 0x14, kConvertersRightMapKana}, P::KanaRight}},
     {P::Function, P::KanaRight},
     {Section::Function},
     {Section::Function}},
    {"BackToBase", {{edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1}, {edit::BackToBase{}, P::None}}, {}, {}, {}},
};

class TouchSequence : public ::testing::TestWithParam<TouchCase> {};

std::set<Section> SectionsOf(const std::vector<ConfigChange>& changes)
{
    std::set<Section> sections;
    for (const ConfigChange& change : changes)
        sections.insert(change.section);
    return sections;
}

TEST_P(TouchSequence, TouchesThePartsOfItsPages)
{
    const TouchCase& c = GetParam();
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    for (const Sourced& e : c.edits)
        session.Execute(e.command, e.source);

    std::set<EditPart> touched;
    for (std::size_t p = 0; p < kEditPartCount; ++p)
        if (session.Touched(static_cast<EditPart>(p)))
            touched.insert(static_cast<EditPart>(p));
    EXPECT_EQ(touched, c.touched);
    EXPECT_EQ(session.AnyTouched(), !c.touched.empty());
    EXPECT_EQ(SectionsOf(session.Changes()), c.changed);
    const ConverterConfig outgoing = session.Outgoing();
    EXPECT_EQ(SectionsOf(Diff(session.Base(), outgoing)), c.outgoing);
    // What goes out is the base outside the touched parts, current inside them.
    for (std::size_t p = 0; p < kEditPartCount; ++p) {
        const auto part = static_cast<EditPart>(p);
        if (part == EditPart::Function || part == EditPart::KeyMap1)
            continue;  // the record goes whole: checked below
        EXPECT_FALSE(PartDiffers(part, outgoing, session.Touched(part) ? session.Current() : session.Base())) << p;
    }
    EXPECT_EQ(outgoing.record, session.SettingsTouched() ? session.Current().record : session.Base().record);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TouchSequence, ::testing::ValuesIn(kTouchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags last until the base moves or they are cleared; a failed write leaves them.
// Every step carries them before and after, so that a history can put them back.
TEST(EditSession, TouchedFlagsFollowTheBaseAndTheSteps)
{
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    std::vector<EditSession::Step> steps;
    session.SetObserver([&](const EditSession::Step& step) { steps.push_back(step); });
    EXPECT_FALSE(session.Execute(edit::SetKeyCode{kKeyQ, 0x14}, EditPart::KeyMap1));  // Q already sends Q
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].touchedBefore.none());
    EXPECT_TRUE(steps[0].touchedAfter.test(static_cast<std::size_t>(EditPart::KeyMap1)));
    EXPECT_FALSE(session.Execute(edit::SetKeyCode{kKeyQ, 0x14}, EditPart::KeyMap1));
    EXPECT_EQ(steps.size(), 1u);  // nothing new: no step

    session.Execute(edit::SetKana{1, 0x14, 0x21}, EditPart::KanaLeft);
    const ConverterConfig target = session.Outgoing();
    session.Written(target, false, true);
    EXPECT_TRUE(session.Touched(EditPart::KanaLeft));
    session.Rebase(session.Base());
    EXPECT_TRUE(session.Touched(EditPart::KeyMap1));
    session.ClearTouched();
    EXPECT_FALSE(session.AnyTouched());
    EXPECT_FALSE(steps.back().edit);

    for (const auto& moveBase : std::vector<std::function<void()>>{
             [&] { session.AttachConverter("V", ConverterHolds()); }, [&] { session.DropConverter(); },
             [&] { session.AcceptCurrent(); }, [&] { session.OpenFile("/tmp/a.nubrel", "", FileHolds()); }}) {
        session.SetTouched(EditPart::Function, true);
        EXPECT_TRUE(session.Touched(EditPart::Function));
        moveBase();
        EXPECT_FALSE(session.AnyTouched());
    }
}

// An undo or redo, or an edit, in a sequence of the history table.
struct HistoryOp {
    enum Kind { Edit, Undo, Redo } kind;
    Sourced edit{edit::BackToBase{}, EditPart::None};
};
HistoryOp Do(EditCommand command, EditPart source) { return {HistoryOp::Edit, {std::move(command), source}}; }
const HistoryOp kUndo{HistoryOp::Undo};
const HistoryOp kRedo{HistoryOp::Redo};

struct HistoryCase {
    const char* name;
    std::vector<HistoryOp> ops;
    int judgementTime;
    std::uint8_t keyQ;
    std::set<EditPart> touched;
    bool canUndo, canRedo;
};

const HistoryCase kHistoryCases[] = {
    {"UndoneToTheBase", {Do(edit::SetJudgementTime{60}, P::Function), kUndo}, 80, 0x14, {}, false, true},
    {"RedoneWithItsFlag", {Do(edit::SetJudgementTime{60}, P::Function), kUndo, kRedo}, 60, 0x14, {P::Function}, true, false},
    {"NothingToUndo", {kUndo, kRedo}, 80, 0x14, {}, false, false},
    {"OneOfTwoUndone",
     {Do(edit::SetJudgementTime{60}, P::Function), Do(edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1), kUndo},
     60, 0x14, {P::Function}, true, true},
    {"ANewEditDropsTheRedo",
     {Do(edit::SetJudgementTime{60}, P::Function), kUndo, Do(edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1), kRedo},
     80, 0x04, {P::KeyMap1}, true, false},
    // A step that changed no value but touched the page is a step too.
    {"TouchOnlyStepUndone", {Do(edit::SetJudgementTime{80}, P::Function), kUndo}, 80, 0x14, {}, false, true},
    {"LoadUndone",
     {Do(edit::SetJudgementTime{60}, P::Function), Do(edit::LoadConfig{FileHolds()}, P::None), kUndo},
     60, 0x14, {P::Function}, true, true},
    {"BackToBaseUndone",
     {Do(edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1), Do(edit::BackToBase{}, P::None), kUndo},
     80, 0x04, {P::KeyMap1}, true, true},
    // Steps of the judgement time's up-down control merge into one step of the history;
    // the edit before them stays a step of its own.
    {"JudgementStepsUndoneTogether",
     {Do(edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1), Do(edit::SetJudgementTime{81, true}, P::Function),
      Do(edit::SetJudgementTime{82, true}, P::Function), Do(edit::SetJudgementTime{83, true}, P::Function), kUndo},
     80, 0x04, {P::KeyMap1}, true, true},
    {"JudgementStepsRedoneTogether",
     {Do(edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1), Do(edit::SetJudgementTime{81, true}, P::Function),
      Do(edit::SetJudgementTime{82, true}, P::Function), kUndo, kRedo},
     82, 0x04, {P::KeyMap1, P::Function}, true, false},
    // A value set otherwise is no step of the control and stays a step of its own.
    {"JudgementSetNotMerged",
     {Do(edit::SetJudgementTime{81, true}, P::Function), Do(edit::SetJudgementTime{90}, P::Function), kUndo},
     81, 0x14, {P::Function}, true, true},
    // Undo and redo close the merged step: the next step is one of its own.
    {"JudgementStepAfterRedoIsItsOwn",
     {Do(edit::SetJudgementTime{81, true}, P::Function), kUndo, kRedo, Do(edit::SetJudgementTime{82, true}, P::Function),
      kUndo},
     81, 0x14, {P::Function}, true, true},
    // Stepped back to the start value with the page touched before: no step is left.
    {"JudgementSteppedBackLeavesNoStep",
     {Do(edit::SetKeyCode{kKeyQ, 0x04}, P::KeyMap1), Do(edit::SetJudgementTime{80}, P::Function),
      Do(edit::SetJudgementTime{81, true}, P::Function), Do(edit::SetJudgementTime{80, true}, P::Function), kUndo},
     80, 0x04, {P::KeyMap1}, true, true},
};

class HistorySequence : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistorySequence, PutsValuesAndFlagsBack)
{
    const HistoryCase& c = GetParam();
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    for (const HistoryOp& op : c.ops) {
        if (op.kind == HistoryOp::Undo)
            session.Undo();
        else if (op.kind == HistoryOp::Redo)
            session.Redo();
        else
            session.Execute(op.edit.command, op.edit.source);
    }
    EXPECT_EQ(At(session.Current().record, kJudgementTime), c.judgementTime);
    EXPECT_EQ(session.Current().image[kKeyRemapOffset + kKeyQ], c.keyQ);
    std::set<EditPart> touched;
    for (std::size_t p = 0; p < kEditPartCount; ++p)
        if (session.Touched(static_cast<EditPart>(p)))
            touched.insert(static_cast<EditPart>(p));
    EXPECT_EQ(touched, c.touched);
    EXPECT_EQ(session.CanUndo(), c.canUndo);
    EXPECT_EQ(session.CanRedo(), c.canRedo);
    // Undone all the way: nothing pending, nothing touched.
    while (session.Undo()) {
    }
    EXPECT_FALSE(session.Changed());
    EXPECT_FALSE(session.AnyTouched());
}

INSTANTIATE_TEST_SUITE_P(Sequences, HistorySequence, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A write keeps the history: a step from before it changes what is shown, not the
// converter, and is pending again against the new base. Any other move of the base (here an
// attach) starts a new history.
TEST(EditSession, AWriteKeepsTheHistoryAnAttachDropsIt)
{
    EditSession session;
    session.AttachConverter("V", ConverterHolds());
    session.Execute(edit::SetJudgementTime{60}, EditPart::Function);
    session.Execute(edit::SetKeyCode{kKeyQ, 0x04}, EditPart::KeyMap1);
    session.Undo();
    ASSERT_TRUE(session.CanUndo() && session.CanRedo());
    int observed = 0;
    session.SetObserver([&](const EditSession::Step& step) {
        ++observed;
        EXPECT_TRUE(step.edit);
    });
    session.Redo();
    session.Undo();
    EXPECT_EQ(observed, 2);
    session.SetObserver({});
    session.Written(session.Outgoing(), true, true);
    session.ClearTouched();
    EXPECT_FALSE(session.Changed());
    EXPECT_FALSE(session.TouchedParts().any());
    ASSERT_TRUE(session.CanUndo() && session.CanRedo());

    // Past the write: the judgement time goes back on the pages, pending against what the
    // converter now holds, and only its part counts as touched.
    ASSERT_TRUE(session.Undo());
    EXPECT_TRUE(session.Changed());
    EXPECT_EQ(FunctionSettings::At(session.Current().record, FunctionSettings::kJudgementTime),
              FunctionSettings::At(ConverterHolds().record, FunctionSettings::kJudgementTime));
    EXPECT_EQ(session.TouchedParts(), EditParts().set(static_cast<std::size_t>(EditPart::Function)));
    // Done again, it is what the converter holds: nothing pending, nothing touched.
    ASSERT_TRUE(session.Redo());
    EXPECT_FALSE(session.Changed());
    EXPECT_FALSE(session.TouchedParts().any());

    session.AttachConverter("V", ConverterHolds());
    EXPECT_FALSE(session.CanUndo());
    EXPECT_FALSE(session.CanRedo());
    EXPECT_FALSE(session.Changed());
}

}  // namespace

// Edits kept for a converter that went away: taken up by the same one with their history,
// carried onto another one's configuration part by part.
TEST(EditSession, KeptEditsFollowTheConverterThatComes)
{
    ConverterConfig other = ConverterHolds();
    At(other.record, kKeptByte) = 0x77;
    At(other.record, kJudgementTime) = 150;
    other.image[kKeyRemapOffset + kKeyQ] = 0x2C;
    struct Case {
        const char* name;
        std::string version;
        ConverterConfig config;
        bool same;
    };
    for (const Case& c : {Case{"same", "V", ConverterHolds(), true}, Case{"other version", "W", ConverterHolds(), false},
                          Case{"other configuration", "V", other, false}}) {
        SCOPED_TRACE(c.name);
        EditSession session;
        session.AttachConverter("V", ConverterHolds());
        session.Execute(edit::SetKana{1, 0x14, 0x21}, EditPart::KanaLeft);
        const ConverterConfig edited = session.Current();
        session.KeepForLostConverter();
        EXPECT_EQ(session.Origin().kind, Kind::Lost);
        EXPECT_TRUE(session.Touched(EditPart::KanaLeft));
        EXPECT_EQ(session.IsLostConverter(c.version, c.config), c.same);

        session.Reattach(c.version, c.config);
        EXPECT_EQ(session.Origin(), (ConfigOrigin{Kind::Converter, c.version, {}}));
        EXPECT_EQ(session.Base(), c.config);
        EXPECT_TRUE(session.Touched(EditPart::KanaLeft));
        EXPECT_EQ(session.TouchedParts().count(), 1u);
        EXPECT_EQ(session.Current().image[kThumbMapOffset[1] + 0x14], 0x21);
        // Untouched parts and the kept byte are the converter's.
        EXPECT_EQ(At(session.Current().record, kJudgementTime), At(c.config.record, kJudgementTime));
        EXPECT_EQ(At(session.Current().record, kKeptByte), At(c.config.record, kKeptByte));
        EXPECT_EQ(session.Current().image[kKeyRemapOffset + kKeyQ], c.config.image[kKeyRemapOffset + kKeyQ]);
        EXPECT_EQ(session.CanUndo(), c.same);
        if (c.same) {
            EXPECT_EQ(session.Current(), edited);
        }
    }
}
