// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/KeyMapPages.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <string_view>

#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "pages/KeyModifyDlg.h"

namespace {
// A share slot of a page standing alone starts with the usage code of the key row carrying
// its device key code, or 0 where no key carries it.
std::uint8_t RowUsage(std::size_t deviceCode)
{
    const KeyEntry* row = KeyRowForDeviceCode(static_cast<std::uint8_t>(deviceCode));
    return row ? row->usage : 0x00;
}

// The length is passed along, so the text need not end in a zero character, and the result is a
// copy that no longer depends on the view.
QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The view points into the buffer of the given string, so it must not be kept after that string
// changes or goes away. ChooseKeyCode uses it only within one call.
std::u16string_view ToView(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Captions are drawn this far inside the key's edge.
constexpr int kCaptionMargin = 1;
// A caption is printed no smaller than this share of the dialog font, in percent.
constexpr int kSmallestCaption = 75;
// The second line starts at this share of the key's height, in percent, or lower where the
// caption needs the room; it is printed at most this many points smaller than the dialog
// font and no smaller than that, so that it stays readable.
constexpr int kRemapLineTop = 52;
// With a 9 point dialog font RemapFont tries 8 and then 7.5 points, and settles for 7 where
// neither fits.
constexpr double kRemapLargestLess = 1;
constexpr double kRemapSmallestLess = 2;

// A font set in points reports -1 as its pixel size; QFontInfo then gives the size it is really
// shown at.
int PixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// The counterpart for a font set in pixels, whose point size is reported as -1.
double PointSize(const QFont& font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

// The dialog font made the given number of points smaller.
QFont Smaller(QFont font, double less)
{
    // Qt wants a point size above zero, so a very small dialog font ends at 1 point instead of
    // going negative.
    font.setPointSizeF(std::max(1.0, PointSize(font) - less));
    return font;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Key button

CKeyButton::CKeyButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // Enter on a key does nothing: the page swallows it, as it does Esc.
    setAutoDefault(false);
    setDefault(false);
}

// An empty text means the key is not remapped, which also moves the caption back to the middle of
// the key. RefreshKeys calls this for its keys after each change, so an unchanged text returns
// early and causes no repaint.
void CKeyButton::SetRemapText(const QString& text)
{
    if (text == m_remapText)
        return;
    m_remapText = text;
    update();
}

// Keeps only the flag; paintEvent draws the mark. The text layout does not depend on it.
void CKeyButton::SetEdited(bool edited)
{
    if (edited == m_edited)
        return;
    m_edited = edited;
    update();
}

// The common ground of CaptionRect and RemapRect: both change only the top or bottom of this
// rectangle, so all three have the same width.
QRect CKeyButton::MarkClearRect() const
{
    // Everything the key writes lies below the edit mark's corner, whether the mark is shown
    // or not, so that nothing moves when a key is edited.
    const int clear = EditMarkOf(size()).boundingRect().bottom() + 1;
    QRect inner = rect().adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin, -kCaptionMargin);
    inner.setTop(std::max(inner.top(), clear));
    return inner;
}

// The caption has the key to itself until there is a remap text; from then on it shares the height
// with RemapRect. Without one, a key 40 pixels high whose clear area starts at row 8 gets rows 8
// to 31, which leaves 8 rows free above and 8 below.
QRect CKeyButton::CaptionRect() const
{
    QRect caption = MarkClearRect();
    if (m_remapText.isEmpty()) {
        // Centred in the key as a whole: as far from the lower edge as from the mark's corner.
        caption.setBottom(height() - 1 - caption.top());
        return caption;
    }
    // The bottom of a QRect is its last row inside, so the caption ends on the row just above the
    // remap line and the two never share a row.
    caption.setBottom(RemapRect().top() - 1);
    return caption;
}

QRect CKeyButton::RemapRect() const
{
    QRect line = MarkClearRect();
    // Under a caption of one line, as high as its text is laid out (which may be more than
    // the font's height).
    const int captionLine = QFontMetrics(CaptionFont())
                                .boundingRect(QRect(0, 0, line.width(), height()), Qt::TextSingleLine, text())
                                .height();
    // The lower of the two starts wins. On a key 40 high the share gives row 20; with the clear
    // area starting at row 8, a caption 10 high would end earlier and row 20 stands, while one 15
    // high pushes the line down to row 23. The bottom stays put, so a tall caption costs the remap
    // line height.
    line.setTop(std::max(height() * kRemapLineTop / 100, line.top() + captionLine));
    return line;
}

// Tries the larger sizes first and returns the first in which the whole remap text fits on one
// line, in width and in height. The text measured is the full one, not the shortened form
// ShownRemapText may choose afterwards.
QFont CKeyButton::RemapFont() const
{
    const QRect room = RemapRect();
    // The steps are 1 and 1.5; the limit itself is left to the return below the loop. Halves are
    // exact in a double, so the comparison does not drift.
    for (double less = kRemapLargestLess; less < kRemapSmallestLess; less += 0.5) {
        const QFont line = Smaller(font(), less);
        const QFontMetrics metrics(line);
        if (metrics.horizontalAdvance(m_remapText) <= room.width() &&
            metrics.boundingRect(room, Qt::TextSingleLine, m_remapText).height() <= room.height())
            return line;
    }
    // Returned without measuring: at this size the text may still be too wide, and ShownRemapText
    // then cuts it to the width.
    return Smaller(font(), kRemapSmallestLess);
}

// Goes from the full name to ever shorter forms and stops at the first that fits: the whole text,
// the part before the slash, two lines, and last a single line ending in an ellipsis. It measures
// with RemapFont, the font paintEvent draws the result in.
QString CKeyButton::ShownRemapText() const
{
    const QFontMetrics metrics(RemapFont());
    const int width = RemapRect().width();
    if (metrics.horizontalAdvance(m_remapText) <= width)
        return m_remapText;
    // "英数 / Caps Lock" shows as "英数": the part before the slash names the key well.
    const qsizetype slash = m_remapText.indexOf(QStringLiteral(" / "));
    // A slash at position 0 is not used, as nothing would be left before it; -1 means there is
    // none.
    const QString shorter = slash > 0 ? m_remapText.left(slash) : m_remapText;
    if (metrics.horizontalAdvance(shorter) <= width)
        return shorter;
    // "Num Lock" on a narrow key: a word on each line, where two lines fit.
    const qsizetype space = shorter.indexOf(QLatin1Char(' '));
    // Only the first space splits, so "(System Request)" becomes "(System" over "Request)". The
    // height test matters because RemapRect can be lower than two lines on a key with a tall
    // caption.
    if (space > 0 && 2 * metrics.lineSpacing() <= RemapRect().height()) {
        // Each half is cut on its own, so one long word does not shorten the other. The line break
        // works because paintEvent draws this text without the single line flag.
        return metrics.elidedText(shorter.left(space), Qt::ElideRight, width) + QLatin1Char('\n') +
               metrics.elidedText(shorter.mid(space + 1), Qt::ElideRight, width);
    }
    return metrics.elidedText(shorter, Qt::ElideRight, width);
}

// Shrinks the font a pixel at a time until the caption fits the width. From 12 pixels it tries 12,
// 11, 10 and 9, as 9 * 100 still reaches 12 * 75, and stops before 8. If none fits, the full size
// comes back and CaptionFlags wraps the caption instead.
QFont CKeyButton::CaptionFont() const
{
    QFont caption = font();
    const int fullSize = PixelSize(caption);
    // CaptionRect must not be used here: with a remap text it asks RemapRect, which asks this
    // method for the font, and the calls would never end.
    const int width = MarkClearRect().width();  // the caption's width, whatever its height
    for (int size = fullSize; size * 100 >= fullSize * kSmallestCaption; --size) {
        caption.setPixelSize(size);
        if (QFontMetrics(caption).horizontalAdvance(text()) <= width)
            return caption;
    }
    return font();
}

// Repeats the width test with the chosen font, because CaptionFont does not tell whether it found
// a fitting size or gave up. Wrapping is allowed at any character, since captions such as 英小文字
// have no spaces to break at.
int CKeyButton::CaptionFlags() const
{
    const int flags = Qt::AlignCenter | Qt::TextHideMnemonic;
    if (QFontMetrics(CaptionFont()).horizontalAdvance(text()) <= CaptionRect().width())
        return flags | Qt::TextSingleLine;
    return flags | Qt::TextWrapAnywhere;
}

void CKeyButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws just the button itself. With the text left in, it would print the caption a
    // second time, centred over the key and in the wrong place once a remap line is shown.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(CaptionFont());
    style()->drawItemText(&painter, CaptionRect(), CaptionFlags(), palette(), isEnabled(), text(),
                          QPalette::ButtonText);
    if (!m_remapText.isEmpty()) {
        painter.setFont(RemapFont());
        // The link colour sets the remap line apart from the caption; a disabled key takes it from
        // the disabled group so that the line greys out too.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Link));
        painter.drawText(RemapRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextHideMnemonic, ShownRemapText());
    }
    // Drawn last so that it lies on top of the button.
    if (m_edited)
        DrawEditMark(painter, size());
}

// ---------------------------------------------------------------------------------------
// Common part of the two key block pages

CKeyMapPageBase::CKeyMapPageBase(int firstTrackedId, EditPart part, const Share& share, EditSession* session,
                                 QWidget* parent)
    : CPageDialog(firstTrackedId, part, session, parent), m_share(share)
{
    // A page standing alone starts at its own construction values; in the main dialog the
    // session's start values (the default image) are what the page shows.
    if (!OwnsSession())
        return;
    // Sets the page's own slots only. The controls are not made yet, so no refresh is needed here;
    // CreateControls ends with one.
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (m_share.test(d))
            Session().Execute(edit::SetKeyCode{static_cast<std::uint8_t>(d), RowUsage(d)});
    Session().AcceptCurrent();
}

// The one place where slots are read from the session, so no copy is kept that could go stale. A
// slot out of range or outside the page's share reads as kAbsentSlot; the range is tested first so
// that the share is not asked about an index it does not have.
std::uint8_t CKeyMapPageBase::Slot(std::size_t d) const
{
    return d < kKeyRemapSize && m_share.test(d) ? Session().Current().image[kKeyRemapOffset + d] : kAbsentSlot;
}

// A snapshot of the whole table as this page sees it: slots of other pages hold kAbsentSlot, not
// their real codes. Later edits do not reach it.
std::array<std::uint8_t, kKeyRemapSize> CKeyMapPageBase::WorkingCopy() const
{
    std::array<std::uint8_t, kKeyRemapSize> copy{};
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        copy[d] = Slot(d);
    return copy;
}

// Goes through Execute, while a choice made on a key goes through Edit. The slot number is
// narrowed to a byte and not checked against the share, so the caller must pass one that belongs
// to the page.
void CKeyMapPageBase::SetSlot(std::size_t d, std::uint8_t code)
{
    Session().Execute(edit::SetKeyCode{static_cast<std::uint8_t>(d), code});
    RefreshKeys();
}

// Takes over only the slots of this page's share; the rest of the image is ignored. A null image
// changes nothing. The keys are refreshed once, after the last slot, not for each one.
void CKeyMapPageBase::LoadFromImage(const ConfigImage* image)
{
    if (!image)
        return;
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (m_share.test(d))
            Session().Execute(edit::SetKeyCode{static_cast<std::uint8_t>(d), (*image)[kKeyRemapOffset + d]});
    RefreshKeys();
}

// Returns null for an id that is no key of the page. The pointer leads into m_keys and holds as
// long as that list is not changed. RefreshKeys comes through here from within CreateControls, so
// EnsureControls must stand being called while the controls are still being made.
const CKeyMapPageBase::KeyButton* CKeyMapPageBase::KeyById(int id) const
{
    // The keys' rows and lists are made with their buttons.
    const_cast<CKeyMapPageBase*>(this)->EnsureControls();
    for (const KeyButton& key : m_keys)
        if (key.id == id)
            return &key;
    return nullptr;
}

// Null when the page has no such control or when it is not a key button, which RefreshKeys checks
// before use.
CKeyButton* CKeyMapPageBase::KeyButtonById(int id) const { return qobject_cast<CKeyButton*>(Control(id)); }

// An unknown id gives 0, which is also the real code for 無し, so the result alone does not show
// whether the key exists. CKeyMap1Page answers for its thumb keys itself.
std::uint8_t CKeyMapPageBase::CodeOfKey(int id) const
{
    const KeyButton* key = KeyById(id);
    return key ? Slot(key->row->deviceCode) : 0;
}

// Read from the default table, not from the key row's own usage code; what counts as remapped is
// measured against this value.
std::uint8_t CKeyMapPageBase::FactoryCodeOfKey(int id) const
{
    const KeyButton* key = KeyById(id);
    return key ? g_defaultKeyRemap[key->row->deviceCode] : 0;
}

// Independent of being remapped: this asks whether the session counts the byte as changed, not
// whether it differs from the factory code. A key can be either one without the other.
bool CKeyMapPageBase::IsKeyEdited(int id) const
{
    const KeyButton* key = KeyById(id);
    return key && Session().ImageChanged(kKeyRemapOffset + key->row->deviceCode);
}

// An id without a key compares 0 with 0 and so counts as factory.
bool CKeyMapPageBase::IsKeyFactory(int id) const { return CodeOfKey(id) == FactoryCodeOfKey(id); }

// An edit by the user, hence Edit. An id without a key is ignored.
void CKeyMapPageBase::KeyToFactory(int id)
{
    if (const KeyButton* key = KeyById(id)) {
        Edit(edit::SetKeyCode{key->row->deviceCode, FactoryCodeOfKey(id)});
        RefreshKeys();
    }
}

// A code the key table has no name for is shown in hex with two digits: 0x0A gives "a", then "A",
// then "0A" behind the prefix. Only the digits are made upper case, so the x stays small.
QString CKeyMapPageBase::CodeName(std::uint8_t code)
{
    if (code == 0x00)
        return QStringLiteral("無し");
    const QString name = QString::fromStdU16String(CKeyTable().NameFromUsage(code));
    if (!name.isEmpty())
        return name;
    return QStringLiteral("0x") + QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString CKeyMapPageBase::PlainToolTip(int) const { return QString(); }

// Brings the buttons in line with the session; whatever changes a code must call it afterwards, as
// the buttons keep their own copy of text and mark. Before the controls exist m_keys is empty and
// nothing happens, which loses nothing because CreateControls ends with a refresh.
void CKeyMapPageBase::RefreshKeys()
{
    for (const KeyButton& key : m_keys) {
        CKeyButton* button = KeyButtonById(key.id);
        if (!button)
            continue;
        const std::uint8_t code = CodeOfKey(key.id);
        const bool remapped = code != FactoryCodeOfKey(key.id);
        const bool edited = IsKeyEdited(key.id);
        // An empty text also takes away the line of a key that has gone back to its factory code.
        button->SetRemapText(remapped ? CodeName(code) : QString());
        button->SetEdited(edited);
        QStringList tip;
        if (remapped)
            tip << ToQString(key.row->label) + QStringLiteral(" \u2192 ") + CodeName(code);
        if (const QString plain = PlainToolTip(key.id); !plain.isEmpty())
            tip << plain;
        if (key.choices.size() <= 2)  // one name and the empty text that ends the list
            tip << CKeyModifyDlg::kFixedKeyText;
        if (edited)
            tip << QStringLiteral("適用していない変更があります。");
        // Set even when there is nothing to say: an empty text removes the tip of an earlier
        // state.
        button->setToolTip(tip.join(QLatin1Char('\n')));
    }
}

// The reverse of LoadFromImage. It writes only this page's share, so several pages can store into
// the same image in turn without undoing each other. The pointer given comes back, null included.
ConfigImage* CKeyMapPageBase::StoreToImage(ConfigImage* image) const
{
    if (!image)
        return image;
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (m_share.test(d))
            (*image)[kKeyRemapOffset + d] = Slot(d);
    return image;
}

// Works in two ways. Without a current code it reads the slot of the row and stores the choice
// there itself. With one it touches no slot and only returns the choice, for the caller to store
// elsewhere. The choices must end with an empty text and stay alive until the chooser closes.
std::optional<std::uint8_t> CKeyMapPageBase::ChooseKeyCode(const KeyEntry& row, const QString* choices,
                                                           std::optional<std::uint8_t> current)
{
    const std::size_t slot = row.deviceCode;
    const CKeyTable keyTable;
    CKeyModifyDlg chooser(window());
    chooser.m_strLabel = ToQString(row.label);
    chooser.m_pChoiceList = choices;
    // Tests whether a code was given, not its value, since 0x00 is a valid code.
    const std::uint8_t inForce = current ? *current : Slot(slot);
    // The list works with names, so the code in force is preselected by its name; a code without a
    // name gives an empty text here.
    chooser.m_strChoice = QString::fromStdU16String(keyTable.NameFromUsage(inForce));
    chooser.DoModal();

    // Nothing selected: the code in force could not be shown in the list, and is kept as
    // it is rather than turned into 0x00.
    if (chooser.m_strChoice.isEmpty())
        return std::nullopt;
    // Back from name to code. The view is taken from the chooser's own string, which lives to the
    // end of this method.
    const std::uint8_t result = keyTable.UsageFromName(ToView(chooser.m_strChoice));
    // The poll keeps running inside the chooser, so the slot is read again now.
    if (!current && result != Slot(slot)) {
        Edit(edit::SetKeyCode{static_cast<std::uint8_t>(slot), result});
        RefreshKeys();
    }
    // Returned even if it equals the code in force; a caller that passed a current code has to
    // compare for itself.
    return result;
}

namespace {
// Each name is read up to its closing zero, as no length is given.
std::vector<QString> ChoiceTexts(std::initializer_list<const char16_t*> names)
{
    std::vector<QString> texts;
    for (const char16_t* name : names)
        texts.push_back(QString::fromUtf16(name));
    return texts;
}
}  // namespace

// Turns each table entry into a key: finds its row by device code, builds its list of choices,
// then makes the button. Two entries may share a row, as the two SHIFT keys do with 0x53; they
// then show and change the same slot.
void CKeyMapPageBase::CreateKeyButtons(std::span<const KeyButtonDef> defs)
{
    m_keys.reserve(defs.size());
    for (const KeyButtonDef& def : defs) {
        const KeyEntry* row = KeyRowForDeviceCode(def.deviceCode);
        // Checked in debug builds only, yet the row is used without a test just below, so each
        // device code in the button tables needs a row in the key table.
        Q_ASSERT(row);
        const QString own = ToQString(row->name);
        std::vector<QString> choices;
        // The texts must be spelled as CKeyTable knows them, because ChooseKeyCode turns the
        // chosen one back into a code by its name.
        switch (def.choices) {
        case Choices::OwnName:
            // One name plus the closing empty text makes two entries, which is how RefreshKeys
            // recognises a key that cannot be changed.
            choices = {own};
            break;
        case Choices::Modifier:
            choices = ChoiceTexts({u"英数 / Caps Lock", u"Tab", u"Ctrl", u"Alt", u"ひらがな / カタカナ"});
            break;
        case Choices::CancelKey:
            choices = ChoiceTexts({u"無し", u"(Cancel)", u"ESC"});
            break;
        case Choices::RightThumb:
            choices = ChoiceTexts({u"変換", u"F14", u"F15", u"F16", u"F17", u"F18", u"F19", u"F20"});
            break;
        case Choices::LeftThumb:
            choices = ChoiceTexts({u"無変換", u"F14", u"F15", u"F16", u"F17", u"F18", u"F19", u"F20"});
            break;
        case Choices::PF:
            choices = ChoiceTexts({u"End", u"Alt", u"Scroll Lock", u"Num Lock", u"Windows", u"Application"});
            choices.insert(choices.begin(), own);
            break;
        case Choices::Dictionary:
            choices = ChoiceTexts({u"Preint Screen", u"Scroll Lock", u"Pause / SysReq"});
            choices.insert(choices.begin(), own);
            break;
        case Choices::PageKey:
            choices = ChoiceTexts({u"Page Up", u"Page Down"});
            break;
        case Choices::ExecuteKey:
            choices = ChoiceTexts({u"無し", u"(Execute)", u"Enter", u"T_Enter"});
            break;
        case Choices::EqualsKey:
            choices = ChoiceTexts({u"無し", u"Clear (T=)", u"Num Lock"});
            break;
        case Choices::PointKey:
            choices = ChoiceTexts({u"無し", u"T.", u"Num Lock", u"(T000)"});
            break;
        case Choices::SystemRequest:
            choices = ChoiceTexts({u"無し", u"(System Request)", u"Num Lock"});
            break;
        }
        choices.emplace_back();  // the list ends at its first empty text
        m_keys.push_back(KeyButton{def.id, row, std::move(choices)});

        auto* button = new CKeyButton(QString::fromUtf16(def.caption), this);
        PlaceControl(button, def.id, Units(), def.x, def.y, def.width, def.height);
        // The click handler keeps the position, not a reference, so it would still find its key if
        // the list had to move in memory.
        const std::size_t index = m_keys.size() - 1;
        connect(button, &QPushButton::clicked, this, [this, index] { OnKeyButton(m_keys[index]); });
        m_navigation->Add(button);
        AddKeyMenu(button);
    }
}

// No current code is passed, so ChooseKeyCode does the storing and its result is not needed.
void CKeyMapPageBase::OnKeyButton(const KeyButton& key)
{
    ChooseKeyCode(*key.row, key.choices.data());
}

// ---------------------------------------------------------------------------------------
// Main key block page

CKeyMapPageBase::Share CKeyMap1Page::MainBlockShare() { return MainKeyBlockShare(); }

CKeyMap1Page::CKeyMap1Page(QWidget* parent, Build build, EditSession* session)
    : CKeyMapPageBase(1021, EditPart::KeyMap1, MainBlockShare(), session, parent)
{
    setObjectName(QStringLiteral("103"));
    if (OwnsSession()) {
        // The base constructor has run by now and filled the slots from the key rows, so an
        // exception can only be made here, followed by accepting the values again.
        Session().Execute(edit::SetKeyCode{0x72, 0x29});  // 取消 starts as ESC, not as its own (Cancel)
        Session().AcceptCurrent();
    }
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's CreateControls.
    SetUpControls(build);
}

void CKeyMap1Page::CreateControls()
{
    using C = Choices;
    // Each entry gives id, caption, x, y, width, height, device code and choices. Ids must be
    // unique within the page, since KeyById takes the first match, but CKeyMap2Page uses many of
    // the same numbers for other keys.
    static const KeyButtonDef kButtons[] = {
        {1021, u"ESC", 3, 5, 17, 22, 0x01, C::OwnName},
        {1022, u"1", 23, 5, 17, 22, 0x02, C::OwnName},
        {1023, u"2", 42, 5, 17, 22, 0x03, C::OwnName},
        {1024, u"3", 62, 5, 17, 22, 0x04, C::OwnName},
        {1025, u"4", 82, 5, 17, 22, 0x05, C::OwnName},
        {1026, u"5", 102, 5, 17, 22, 0x06, C::OwnName},
        {1027, u"6", 121, 5, 17, 22, 0x07, C::OwnName},
        {1028, u"7", 141, 5, 17, 22, 0x08, C::OwnName},
        {1029, u"8", 161, 5, 17, 22, 0x09, C::OwnName},
        {1030, u"9", 181, 5, 17, 22, 0x0A, C::OwnName},
        {1031, u"0", 200, 5, 17, 22, 0x0B, C::OwnName},
        {1032, u"-", 220, 5, 17, 22, 0x0C, C::OwnName},
        {1033, u"^", 239, 5, 17, 22, 0x0D, C::OwnName},
        {1034, u"\\", 259, 5, 17, 22, 0x0E, C::OwnName},
        {1061, u"]", 279, 5, 17, 22, 0x29, C::OwnName},
        {1074, u"英字", 3, 29, 26, 22, 0x6A, C::Modifier},
        {1037, u"Q", 32, 29, 17, 22, 0x11, C::OwnName},
        {1038, u"W", 52, 29, 17, 22, 0x12, C::OwnName},
        {1039, u"E", 71, 29, 17, 22, 0x13, C::OwnName},
        {1040, u"R", 91, 29, 17, 22, 0x14, C::OwnName},
        {1041, u"T", 111, 29, 17, 22, 0x15, C::OwnName},
        {1042, u"Y", 131, 29, 17, 22, 0x16, C::OwnName},
        {1043, u"U", 150, 29, 17, 22, 0x17, C::OwnName},
        {1044, u"I", 170, 29, 17, 22, 0x18, C::OwnName},
        {1045, u"O", 190, 29, 17, 22, 0x19, C::OwnName},
        {1046, u"P", 210, 29, 17, 22, 0x1A, C::OwnName},
        {1060, u":", 229, 29, 17, 22, 0x28, C::OwnName},
        {1048, u"[", 249, 29, 17, 22, 0x1C, C::OwnName},
        {1049, u"ENT", 274, 29, 22, 45, 0x1D, C::OwnName},
        {1075, u"英小文字", 3, 53, 30, 22, 0x6F, C::Modifier},
        {1050, u"A", 37, 53, 17, 22, 0x1E, C::OwnName},
        {1051, u"S", 57, 53, 17, 22, 0x1F, C::OwnName},
        {1052, u"D", 77, 53, 17, 22, 0x20, C::OwnName},
        {1053, u"F", 97, 53, 17, 22, 0x21, C::OwnName},
        {1054, u"G", 116, 53, 17, 22, 0x22, C::OwnName},
        {1055, u"H", 136, 53, 17, 22, 0x23, C::OwnName},
        {1056, u"J", 155, 53, 17, 22, 0x24, C::OwnName},
        {1057, u"K", 175, 53, 17, 22, 0x25, C::OwnName},
        {1058, u"L", 195, 53, 17, 22, 0x26, C::OwnName},
        {1059, u";", 215, 53, 17, 22, 0x27, C::OwnName},
        {1035, u"後退", 234, 53, 17, 22, 0x0F, C::OwnName},
        {1076, u"取消", 254, 53, 17, 22, 0x72, C::CancelKey},
        {1077, u"SHIFT", 3, 77, 42, 22, 0x53, C::OwnName},
        {1062, u"Z", 47, 77, 17, 22, 0x2A, C::OwnName},
        {1063, u"X", 67, 77, 17, 22, 0x2B, C::OwnName},
        {1064, u"C", 87, 77, 17, 22, 0x2C, C::OwnName},
        {1065, u"V", 107, 77, 17, 22, 0x2D, C::OwnName},
        {1066, u"B", 126, 77, 17, 22, 0x2E, C::OwnName},
        {1067, u"N", 146, 77, 17, 22, 0x2F, C::OwnName},
        {1068, u"M", 166, 77, 17, 22, 0x30, C::OwnName},
        {1069, u",", 186, 77, 17, 22, 0x31, C::OwnName},
        {1070, u".", 205, 77, 17, 22, 0x32, C::OwnName},
        {1071, u"/", 225, 77, 17, 22, 0x33, C::OwnName},
        {1072, u"_", 245, 77, 17, 22, 0x34, C::OwnName},
        {1078, u"SHIFT", 265, 77, 31, 22, 0x53, C::OwnName},
        {1079, u"CTRL", 3, 101, 26, 22, 0x52, C::Modifier},
        {1080, u"ALT", 31, 101, 26, 22, 0x5C, C::Modifier},
        {1036, u"タブ", 61, 101, 26, 22, 0x10, C::Modifier},
        {1081, u"親指左", 90, 101, 44, 22, 0x67, C::LeftThumb},
        {1082, u"親指右", 136, 101, 44, 22, 0x68, C::RightThumb},
        {1073, u"空白", 182, 101, 94, 22, 0x35, C::OwnName},
        {1083, u"か漢", 279, 101, 17, 22, 0x59, C::OwnName},
        {1084, u"無変換", 107, 125, 26, 22, 0x57, C::OwnName},
        {1085, u"変換", 136, 125, 26, 22, 0x58, C::OwnName},
    };
    CreateKeyButtons(kButtons);
    RefreshKeys();
}

namespace {
// The record byte of a thumb key's output; 0 for the other keys.
std::size_t ThumbByte(int id)
{
    // The callers take 0 as "no thumb key", which works only as long as neither thumb constant is
    // 0.
    return id == 1081 ? FunctionSettings::kLeftThumb : id == 1082 ? FunctionSettings::kRightThumb : 0;
}
}  // namespace

// The thumb keys keep their output in the settings record, not in a remap slot. Passing the
// current code makes ChooseKeyCode leave the slot alone, and the choice is stored in the record
// here.
void CKeyMap1Page::OnKeyButton(const KeyButton& key)
{
    const std::size_t byte = ThumbByte(key.id);
    if (byte == 0) {
        CKeyMapPageBase::OnKeyButton(key);
        return;
    }
    const std::optional<std::uint8_t> result = ChooseKeyCode(*key.row, key.choices.data(), CodeOfKey(key.id));
    // Compared with the output as it is after the chooser closed: an attach may have
    // replaced it meanwhile.
    if (result && *result != CodeOfKey(key.id)) {
        Edit(edit::SetSetting{byte, *result});
        RefreshKeys();
    }
}

// Same split as in OnKeyButton: the base version would reset the remap slot, which is not what a
// thumb key shows.
void CKeyMap1Page::KeyToFactory(int id)
{
    const std::size_t byte = ThumbByte(id);
    if (byte == 0) {
        CKeyMapPageBase::KeyToFactory(id);
        return;
    }
    Edit(edit::SetSetting{byte, FactoryCodeOfKey(id)});
    RefreshKeys();
}

std::uint8_t CKeyMap1Page::RightThumb() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kRightThumb);
}

std::uint8_t CKeyMap1Page::LeftThumb() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kLeftThumb);
}

// Sets the value through Execute, like SetSlot, and not through Edit as OnKeyButton does for a
// choice on the page.
void CKeyMap1Page::SetRightThumb(std::uint8_t code)
{
    Session().Execute(edit::SetSetting{FunctionSettings::kRightThumb, code});
    RefreshKeys();
}

void CKeyMap1Page::SetLeftThumb(std::uint8_t code)
{
    Session().Execute(edit::SetSetting{FunctionSettings::kLeftThumb, code});
    RefreshKeys();
}

// Must cover the same ids as ThumbByte, FactoryCodeOfKey and IsKeyEdited. If one of them left out
// a thumb key, its display would mix the record byte with the remap slot.
std::uint8_t CKeyMap1Page::CodeOfKey(int id) const
{
    if (id == 1081)
        return LeftThumb();
    if (id == 1082)
        return RightThumb();
    return CKeyMapPageBase::CodeOfKey(id);
}

std::uint8_t CKeyMap1Page::FactoryCodeOfKey(int id) const
{
    if (id == 1081)
        return FunctionSettings::kStartLeftThumb;
    if (id == 1082)
        return FunctionSettings::kStartRightThumb;
    return CKeyMapPageBase::FactoryCodeOfKey(id);
}

// For a thumb key the record byte is asked about, so a change of its slot in the image does not
// mark it.
bool CKeyMap1Page::IsKeyEdited(int id) const
{
    if (const std::size_t byte = ThumbByte(id))
        return Session().RecordChanged({byte});
    return CKeyMapPageBase::IsKeyEdited(id);
}

QString CKeyMap1Page::PlainToolTip(int id) const
{
    if (id == 1081)
        return QStringLiteral("左の親指キーが送るコードです。無変換か F14〜F20 から選べます。");
    if (id == 1082)
        return QStringLiteral("右の親指キーが送るコードです。変換か F14〜F20 から選べます。");
    return QString();
}

// ---------------------------------------------------------------------------------------
// Extended key block page

// The extended block's slots, less the four main-block keys (CTRL, SHIFT, ALT, 英字) that
// only the main key block page edits: a store of this page can never undo their edits.
CKeyMapPageBase::Share CKeyMap2Page::ExtendedBlockShare() { return ExtendedKeyBlockShare(); }

// Needs no start value of its own beyond those of the base constructor, unlike CKeyMap1Page with
// 取消.
CKeyMap2Page::CKeyMap2Page(QWidget* parent, Build build, EditSession* session)
    : CKeyMapPageBase(1021, EditPart::KeyMap2, ExtendedBlockShare(), session, parent)
{
    setObjectName(QStringLiteral("104"));
    SetUpControls(build);
}

void CKeyMap2Page::CreateControls()
{
    using C = Choices;
    // Captions do not identify a key: HM stands for device code 0x4E as well as 0x82. The id
    // ranges 1033 to 1040, 1050 to 1067 and 1073 to 1078 are switched as blocks by
    // ApplyKeyboardType, so a new key must not take an id inside a range it does not belong to.
    static const KeyButtonDef kButtons[] = {
        {1079, u"PUS", 34, 5, 17, 22, 0x7C, C::OwnName},
        {1080, u"CPY", 64, 5, 17, 22, 0x7D, C::OwnName},
        {1021, u"PF1", 34, 29, 17, 22, 0x5D, C::OwnName},
        {1022, u"PF2", 54, 29, 17, 22, 0x5E, C::OwnName},
        {1023, u"PF3", 73, 29, 17, 22, 0x5F, C::OwnName},
        {1024, u"PF4", 93, 29, 17, 22, 0x60, C::OwnName},
        {1025, u"PF5", 113, 29, 17, 22, 0x61, C::OwnName},
        {1026, u"PF6", 34, 53, 17, 22, 0x62, C::OwnName},
        {1027, u"PF7", 54, 53, 17, 22, 0x63, C::OwnName},
        {1028, u"PF8", 73, 53, 17, 22, 0x64, C::OwnName},
        {1029, u"PF9", 93, 53, 17, 22, 0x65, C::OwnName},
        {1030, u"PF10", 113, 53, 17, 22, 0x66, C::OwnName},
        {1031, u"PF11", 34, 77, 17, 22, 0x69, C::OwnName},
        {1032, u"PF12", 54, 77, 17, 22, 0x5B, C::OwnName},
        {1033, u"PF13", 34, 101, 17, 22, 0x74, C::OwnName},
        {1034, u"PF14", 54, 101, 17, 22, 0x75, C::OwnName},
        {1035, u"PF15", 73, 101, 17, 22, 0x76, C::PF},
        {1036, u"PF16", 93, 101, 17, 22, 0x77, C::PF},
        {1037, u"PF17", 34, 125, 17, 21, 0x78, C::PF},
        {1038, u"PF18", 54, 125, 17, 21, 0x79, C::PF},
        {1039, u"PF19", 73, 125, 17, 21, 0x7A, C::PF},
        {1040, u"PF20", 93, 125, 17, 21, 0x7B, C::PF},
        {1041, u"辞書", 145, 5, 17, 22, 0x6B, C::Dictionary},
        {1042, u"抹消", 165, 5, 17, 22, 0x6C, C::Dictionary},
        {1043, u"登録", 186, 5, 17, 22, 0x6D, C::Dictionary},
        {1044, u"前行", 145, 29, 17, 22, 0x6E, C::PageKey},
        {1045, u"HM", 165, 29, 17, 22, 0x4E, C::OwnName},
        {1046, u"次行", 186, 29, 17, 22, 0x70, C::PageKey},
        {1047, u"半全", 145, 53, 17, 22, 0x71, C::OwnName},
        {1048, u"削除", 165, 53, 17, 22, 0x4B, C::OwnName},
        {1049, u"挿入", 186, 53, 17, 22, 0x48, C::OwnName},
        {1068, u"↑", 165, 77, 17, 22, 0x4D, C::OwnName},
        {1070, u"←", 145, 88, 17, 22, 0x4F, C::OwnName},
        {1071, u"→", 186, 88, 17, 22, 0x51, C::OwnName},
        {1069, u"↓", 165, 101, 17, 22, 0x50, C::OwnName},
        {1072, u"実行", 145, 125, 58, 21, 0x73, C::ExecuteKey},
        {1060, u"*", 217, 29, 17, 22, 0x36, C::OwnName},
        {1061, u"/", 238, 29, 17, 22, 0x37, C::OwnName},
        {1062, u"+", 258, 29, 17, 22, 0x38, C::OwnName},
        {1063, u"-", 279, 29, 17, 22, 0x39, C::OwnName},
        {1057, u"7", 217, 53, 17, 22, 0x3A, C::OwnName},
        {1058, u"8", 238, 53, 17, 22, 0x3B, C::OwnName},
        {1059, u"9", 258, 53, 17, 22, 0x3C, C::OwnName},
        {1064, u"=", 279, 53, 17, 22, 0x3D, C::EqualsKey},
        {1054, u"4", 217, 77, 17, 22, 0x3E, C::OwnName},
        {1055, u"5", 238, 77, 17, 22, 0x3F, C::OwnName},
        {1056, u"6", 258, 77, 17, 22, 0x40, C::OwnName},
        {1065, u".", 279, 77, 17, 22, 0x47, C::PointKey},
        {1051, u"1", 217, 101, 17, 22, 0x42, C::OwnName},
        {1052, u"2", 238, 101, 17, 22, 0x43, C::OwnName},
        {1053, u"3", 258, 101, 17, 22, 0x44, C::OwnName},
        {1066, u"ENT", 279, 101, 17, 45, 0x45, C::OwnName},
        {1050, u"0", 217, 125, 38, 21, 0x46, C::OwnName},
        {1067, u"000", 258, 125, 17, 21, 0x4A, C::PointKey},
        {1073, u"SYS", 3, 5, 17, 22, 0x7E, C::SystemRequest},
        {1074, u"EX1", 3, 29, 17, 22, 0x7F, C::OwnName},
        {1075, u"EX2", 3, 53, 17, 22, 0x80, C::OwnName},
        {1076, u"SCL", 3, 77, 17, 22, 0x81, C::OwnName},
        {1077, u"HM", 3, 101, 17, 22, 0x82, C::OwnName},
        {1078, u"END", 3, 125, 17, 21, 0x83, C::OwnName},
    };
    CreateKeyButtons(kButtons);
    RefreshKeys();
}

// Only enables or disables buttons; the codes of disabled keys stay in the session and are still
// stored. Type 2 enables all three groups, type 1 all but the last, and any other type none of
// them. Keys outside the groups, such as PF1 to PF12 and the arrows, are not touched.
void CKeyMap2Page::ApplyKeyboardType(std::uint8_t type)
{
    auto enable = [this](int first, int last, bool on) {
        for (int id = first; id <= last; ++id)
            if (QWidget* button = Control(id))
                button->setEnabled(on);
    };
    const bool tenKey = type == 1 || type == 2;
    // PF13 to PF20.
    enable(1033, 1040, tenKey);
    // The number block, from 0 up to 000; the arrow keys start right after it at 1068.
    enable(1050, 1067, tenKey);
    // The column at the left edge, from SYS down to END.
    enable(1073, 1078, type == 2);
}
