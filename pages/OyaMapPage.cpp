// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/OyaMapPage.h"

#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <string_view>

#include "model/KeyTable.h"
#include "pages/CCButton.h"
#include "pages/KeyModifyDlg.h"

// Shows one of the three kana maps as a keyboard of buttons and turns each choice into an edit of
// the session. The page keeps no map of its own: Slot reads the session's current image, and
// RefreshFaces derives each key's face, edit mark and tooltip from it. A click goes through
// OnKeyButton to ChooseKana, which runs the modal chooser and calls Edit. LoadFromImage and
// SetSlot write to the session directly and emit no Changed. Controls may be made later than the
// page, so the accessors create them first and RefreshFaces does nothing until they exist.
const QColor COyaMapPage::kLeftHand = kKanaLeftHand;
const QColor COyaMapPage::kRightHand = kKanaRightHand;
const QColor COyaMapPage::kRedFrame = kKanaRedFrame;

namespace {
constexpr int kKeyWidthDlu = 17;
constexpr int kKeyHeightDlu = 22;

// Identifiers of the template's plain buttons.
constexpr int kShift1 = 1077;
constexpr int kShift2 = 1078;
constexpr int kLeftThumbId = 1081;
constexpr int kRightThumbId = 1082;

// The view borrows the string's buffer without copying it, so text must outlive the view and stay
// unchanged meanwhile.
std::u16string_view ToView(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// One line above the keys that tells what the colours and marks on them mean.
class CKanaLegend : public QWidget {
public:
    CKanaLegend(bool redFrames, QWidget* parent) : QWidget(parent), m_redFrames(redFrames)
    {
        setObjectName(QStringLiteral("legend"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Each entry: a small key face in its colours, or the edit mark, and its text.
    struct Entry {
        QColor face;
        QColor frame;
        bool mark;
        QString text;
    };
    std::vector<Entry> Entries() const
    {
        const QColor grey(191, 191, 191);
        std::vector<Entry> entries{{COyaMapPage::kLeftHand, grey, false, QStringLiteral("左手")},
                                   {COyaMapPage::kRightHand, grey, false, QStringLiteral("右手")}};
        if (m_redFrames)
            entries.push_back({QColor(255, 255, 255), COyaMapPage::kRedFrame, false,
                               QStringLiteral("赤枠: 二つ目のかなも選べるキー")});
        entries.push_back({QColor(255, 255, 255), grey, true, QStringLiteral("適用していない変更")});
        return entries;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // The face fits both the widget and a text line: with height 20 and font height 16 the box
        // is 16 and the face is drawn 24 wide.
        const int box = std::min(height() - 2, metrics.height());
        const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
        int x = 0;
        for (const Entry& entry : Entries()) {
            const QRect face(x, (height() - box) / 2, box + box / 2, box);
            // The frame colour fills the whole face, and the fill one pixel smaller on each side
            // leaves it visible as a border.
            painter.fillRect(face, entry.frame);
            painter.fillRect(face.adjusted(1, 1, -1, -1), entry.face);
            if (entry.mark) {
                painter.save();
                // DrawEditMark places its triangle relative to the origin, so the origin moves to
                // the face's corner; the restore keeps that move from the entries after it.
                painter.translate(face.topLeft());
                DrawEditMark(painter, face.size());
                painter.restore();
            }
            // QRect::right() is the last column inside the rectangle, hence the 1 to step past it.
            x = face.right() + 1 + gap;
            painter.setPen(palette().color(QPalette::WindowText));
            const int width = metrics.horizontalAdvance(entry.text);
            painter.drawText(QRect(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, entry.text);
            x += width + 3 * gap;
        }
    }

private:
    bool m_redFrames;
};
}  // namespace


namespace {
// An index out of range goes to the nearer end: -1 gives 0 and 7 gives the last map. The per-map
// arrays are indexed with m_mapIndex without a further check, so they rely on this.
int ClampedMap(int mapIndex) { return std::clamp(mapIndex, 0, static_cast<int>(kThumbMapCount) - 1); }
}  // namespace

COyaMapPage::COyaMapPage(int mapIndex, QWidget* parent, Build build, EditSession* session)
    : CPageDialog(1022, KanaPart(static_cast<std::size_t>(ClampedMap(mapIndex))), session, parent),
      m_mapIndex(ClampedMap(mapIndex))
{
    setObjectName(QStringLiteral("132"));
    // Must stay in this constructor's body: with Build::Now it calls the virtual CreateControls,
    // which reaches this class's version only once the base is built, and which needs m_mapIndex
    // set.
    SetUpControls(build);
}

std::array<std::uint8_t, kThumbMapSize> COyaMapPage::WorkingCopy() const
{
    std::array<std::uint8_t, kThumbMapSize> copy{};
    for (std::size_t n = 0; n < kThumbMapSize; ++n)
        copy[n] = Slot(n);
    return copy;
}

void COyaMapPage::SetSlot(std::size_t n, std::uint8_t kana)
{
    // Execute without a part, unlike Edit, keeps this from counting as the page's own edit.
    Session().Execute(edit::SetKana{static_cast<std::size_t>(m_mapIndex), static_cast<std::uint8_t>(n), kana});
    RefreshFaces();
}

void COyaMapPage::CreateControls()
{
    const auto& defs = KeyDefs();
    auto plainButton = [this](int id, const QString& caption, int x, int y, int width) {
        auto* button = new QPushButton(caption, this);
        PlaceControl(button, id, Units(), x, y, width, kKeyHeightDlu);
        button->setAutoDefault(false);
        button->setEnabled(false);
        return button;
    };
    // The template's order, which is the tab order: the keys of the digit, Q and A rows,
    // the left "SHIFT", the Z row, the right "SHIFT", then the two thumb keys.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const KanaKeyDef& def = defs[i];
        // Made in the middle of the loop because Qt's default tab order follows the order in which
        // the widgets are created.
        if (def.id == 1062)
            m_shift1 = plainButton(kShift1, QStringLiteral("SHIFT"), 3, 89, 42);
        auto* button = new CCButton(QString::fromUtf16(def.caption), this);
        PlaceControl(button, def.id, Units(), def.x, def.y, kKeyWidthDlu, kKeyHeightDlu);
        button->m_clrFace = def.rightHand ? kRightHand : kLeftHand;
        if (def.redFrame[static_cast<std::size_t>(m_mapIndex)])
            button->m_clrFrame = kRedFrame;
        // i is captured by value; it indexes both KeyDefs() and m_keyButtons, which must keep the
        // same order.
        connect(button, &QPushButton::clicked, this, [this, i] { OnKeyButton(i); });
        m_keyButtons[i] = button;
        m_navigation->Add(button);
        // The base's event filter reads the control id from the button's object name and ignores
        // buttons that are not direct children of the page.
        AddKeyMenu(button);
    }
    m_shift2 = plainButton(kShift2, QStringLiteral("SHIFT"), 264, 89, 32);
    m_leftThumb = plainButton(kLeftThumbId, QStringLiteral("親指左"), 90, 113, 44);
    m_rightThumb = plainButton(kRightThumbId, QStringLiteral("親指右"), 136, 113, 44);
    // Only the page's own thumb key shows as enabled; clicking it does nothing.
    m_leftThumb->setEnabled(m_mapIndex == 1);
    // On the page without a thumb key (index 0) both comparisons fail and both thumb keys stay
    // disabled.
    m_rightThumb->setEnabled(m_mapIndex == 2);

    // The legend lies above the digit row, clear of every key.
    const bool redFrames = std::any_of(defs.begin(), defs.end(), [this](const KanaKeyDef& def) {
        return def.redFrame[static_cast<std::size_t>(m_mapIndex)];
    });
    m_legend = new CKanaLegend(redFrames, this);
    m_legend->setGeometry(Units().Rect(3, 3, 293, 11));
    // This takes effect because EnsureControls sets its flag before it calls CreateControls. It
    // must come after the loop, as it uses every entry of m_keyButtons.
    RefreshFaces();
}

QWidget* COyaMapPage::Legend() const
{
    // Without this, a page built with Build::WhenNeeded and not yet shown would give nullptr.
    const_cast<COyaMapPage*>(this)->EnsureControls();
    return m_legend;
}

CCButton* COyaMapPage::KeyButton(int id) const
{
    const_cast<COyaMapPage*>(this)->EnsureControls();
    const auto& defs = KeyDefs();
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (defs[i].id == id)
            return m_keyButtons[i];
    return nullptr;
}

const COyaMapPage::KanaKeyDef* COyaMapPage::KeyDef(int id)
{
    for (const KanaKeyDef& def : KeyDefs())
        if (def.id == id)
            return &def;
    return nullptr;
}

std::uint8_t COyaMapPage::FactoryKana(std::size_t n) const { return ConverterConfig::Factory().image[ImageOffset() + n]; }

bool COyaMapPage::IsKeyFactory(int id) const
{
    const KanaKeyDef* def = KeyDef(id);
    // An id without a kana key counts as factory, so the key menu leaves its item disabled for it.
    return !def || Slot(def->slot) == FactoryKana(def->slot);
}

void COyaMapPage::KeyToFactory(int id)
{
    if (const KanaKeyDef* def = KeyDef(id)) {
        Edit(edit::SetKana{static_cast<std::size_t>(m_mapIndex), def->slot, FactoryKana(def->slot)});
        RefreshFaces();
    }
}

QString COyaMapPage::TabText() const
{
    static const char16_t* const texts[kThumbMapCount] = {u"親指シフト無し", u"親指シフト左", u"親指シフト右"};
    return QString::fromUtf16(texts[m_mapIndex]);
}

void COyaMapPage::LoadFromImage(const ConfigImage* image)
{
    if (image) {
        // Every slot of the map is written, also those no key shows. The faces are refreshed once
        // at the end, where SetSlot in this loop would refresh them for each slot.
        for (std::size_t n = 0; n < kThumbMapSize; ++n)
            Session().Execute(edit::SetKana{static_cast<std::size_t>(m_mapIndex), static_cast<std::uint8_t>(n),
                                            (*image)[ImageOffset() + n]});
    }
    RefreshFaces();
}

void COyaMapPage::StoreToImage(ConfigImage* image) const
{
    if (!image)
        return;
    const std::array<std::uint8_t, kThumbMapSize> copy = WorkingCopy();
    // Only this map's bytes are overwritten; the rest of the image stays as the caller had it.
    std::copy(copy.begin(), copy.end(), image->data() + ImageOffset());
}

QString COyaMapPage::FaceText(std::uint8_t slot) const
{
    const CKeyTable keyTable;
    const std::uint8_t kana = Slot(slot);
    // The slot number is also the key's usage code: slot 0x14 holding kana code 2 shows the name
    // of the Q key.
    if (kana == 2)
        return QString::fromStdU16String(keyTable.NameFromUsage(slot));
    if (kana == 0 || kana == 1)
        return QString();
    return QString::fromStdU16String(keyTable.GlyphFromKana(kana));
}

QString COyaMapPage::ChooserLabel(std::uint8_t slot) const
{
    // A slot that belongs to no key falls through to the tab text alone.
    for (const KanaKeyDef& def : KeyDefs())
        if (def.slot == slot)
            return TabText() + QStringLiteral(" \u2014 ") + QString::fromUtf16(def.caption);
    return TabText();
}

std::vector<QString> COyaMapPage::ChoiceList(const KanaKeyDef& key) const
{
    std::vector<QString> list;
    // Null entries are skipped, so a key with one glyph gives a list of two texts, the glyph and
    // the end mark. The end mark also keeps data() valid for a key with no glyph at all.
    for (const char16_t* glyph : key.choices[static_cast<std::size_t>(m_mapIndex)])
        if (glyph)
            list.push_back(QString::fromUtf16(glyph));
    list.emplace_back();  // the list ends at its first empty text
    return list;
}

QString COyaMapPage::PreselectText(const KanaKeyDef& key) const
{
    // Kana code 2 always gives the glyph "１", so the digit keys pass their own digit.
    if (m_mapIndex == 0 && key.slot >= 0x1E && key.slot <= 0x27)
        return QString::fromUtf16(key.choices[0][0]);
    return QString();
}

std::optional<std::uint8_t> COyaMapPage::ChooseKana(std::uint8_t slot, const QString* choiceList,
                                                    const QString& preselect)
{
    const CKeyTable keyTable;
    CKeyModifyDlg chooser(window());
    chooser.m_strLabel = ChooserLabel(slot);
    // Only the pointer is handed over, so the caller's list must live until DoModal returns;
    // OnKeyButton holds it in a local vector.
    chooser.m_pChoiceList = choiceList;
    chooser.m_strChoice =
        preselect.isEmpty() ? QString::fromStdU16String(keyTable.GlyphFromKana(Slot(slot))) : preselect;
    chooser.DoModal();

    // Nothing selected: the key holds a kana its list does not offer. It keeps it, rather
    // than losing it to kana code 0.
    if (chooser.m_strChoice.isEmpty())
        return std::nullopt;
    const std::uint8_t kana = keyTable.KanaFromGlyph(ToView(chooser.m_strChoice));
    // The poll runs inside the chooser and an attach may have reloaded the session, so the
    // slot is compared as it is now.
    if (kana != Slot(slot))
        Edit(edit::SetKana{static_cast<std::size_t>(m_mapIndex), slot, kana});
    return kana;
}

void COyaMapPage::OnKeyButton(std::size_t key)
{
    const KanaKeyDef& def = KeyDefs()[key];
    const std::vector<QString> list = ChoiceList(def);
    ChooseKana(def.slot, list.data(), PreselectText(def));
    // ChooseKana does not refresh the faces. Its result can be ignored here, since the faces are
    // read from the session, with whatever changed there while the chooser was open.
    RefreshFaces();
}

void COyaMapPage::RefreshFaces()
{
    // Controls made later show the working copy as it is then.
    if (!HasControls())
        return;
    const auto& defs = KeyDefs();
    const auto index = static_cast<std::size_t>(m_mapIndex);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const KanaKeyDef& def = defs[i];
        CCButton* button = m_keyButtons[i];
        button->setText(FaceText(def.slot));
        // The comparison is with the session's base, not with the start values: a key put back to
        // its base kana loses the mark, while one reset to factory may gain it.
        const bool edited = Session().ImageChanged(ImageOffset() + def.slot);
        // Setting the member does not repaint the button, so update() is called, but only where
        // the mark flips.
        if (button->m_bEdited != edited) {
            button->m_bEdited = edited;
            button->update();
        }
        QStringList tip;
        // The tip names both glyphs, so the second must exist. A key without a second glyph gets
        // the fixed-key text below instead, never both.
        if (def.redFrame[index] && def.choices[index][1])
            tip << QStringLiteral("赤枠: 「%1」のほかに「%2」も選べます。")
                       .arg(QString::fromUtf16(def.choices[index][0]), QString::fromUtf16(def.choices[index][1]));
        if (!def.choices[index][1])
            tip << CKeyModifyDlg::kFixedKeyText;
        if (edited)
            tip << QStringLiteral("適用していない変更があります。");
        // With no lines the joined text is empty, which removes a tooltip left from an earlier
        // refresh.
        button->setToolTip(tip.join(QLatin1Char('\n')));
    }
}

