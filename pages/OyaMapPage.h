// SPDX-License-Identifier: GPL-2.0-or-later
// The three thumb-shift kana map pages: no thumb key (index 0), left thumb key (1) and
// right thumb key (2) held. Each shows its 58-byte map as a keyboard of 45 coloured kana
// keys and lets the user choose the kana of each key from its short list.
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart/KanaKeys.h"
#include "model/ConfigImage.h"
#include "pages/KeyNavigation.h"
#include "pages/PageDialog.h"

class CCButton;
class QPushButton;

class COyaMapPage : public CPageDialog {
    Q_OBJECT
public:
    static constexpr int kKeyCount = static_cast<int>(kKanaKeyCount);
    // Face colours of the keys typed by the left and by the right hand.
    static const QColor kLeftHand;
    static const QColor kRightHand;
    // Frame colour of the keys that offer a second kana on this page.
    static const QColor kRedFrame;

    // The kana keys of the template (chart/KanaKeys.h), in template order (the tab order).
    using KanaKeyDef = ::KanaKeyDef;
    static const std::array<KanaKeyDef, kKanaKeyCount>& KeyDefs() { return KanaKeyDefs(); }

    // session: see CPageDialog.
    COyaMapPage(int mapIndex, QWidget* parent = nullptr, Build build = Build::Now, EditSession* session = nullptr);

    // Puts the page's 58 image bytes into the session as no edit of the page, then
    // refreshes the key faces; with no image only refreshes. The change flag is left alone.
    void LoadFromImage(const ConfigImage* image);
    // Copies all 58 bytes of the page's map into the image; nothing with no image.
    void StoreToImage(ConfigImage* image) const;

    // The page's map as the session holds it (the working copy), and one slot of it.
    std::array<std::uint8_t, kThumbMapSize> WorkingCopy() const;
    std::uint8_t Slot(std::size_t n) const { return Session().Current().image[ImageOffset() + n]; }
    // Puts a kana into slot n of the session, as no edit of the page, and shows it.
    void SetSlot(std::size_t n, std::uint8_t kana);
    void ShowSession() override { RefreshFaces(); }

    // Runs the key code chooser labelled with the page's tab text and the key, offering the list (ended
    // by an empty text) and preselecting preselect, or the glyph of the slot's kana when
    // preselect is empty. A kana different from the slot's goes into the slot as an edit of
    // the page (the change flag). Gives the chosen kana code, or nothing when the chooser closed with no
    // entry selected: then slot and change flag stay as they were.
    std::optional<std::uint8_t> ChooseKana(std::uint8_t slot, const QString* choiceList, const QString& preselect);

    // What the key of slot n shows: the PC key name of usage code n for kana code 2,
    // nothing for 0 and 1, else the glyph of the kana code (nothing when it has none).
    QString FaceText(std::uint8_t slot) const;
    // The chooser's list for a key on this page, ended by an empty text.
    std::vector<QString> ChoiceList(const KanaKeyDef& key) const;
    // The glyph preselected for a key: its own digit on the no-thumb page, else empty.
    QString PreselectText(const KanaKeyDef& key) const;
    // "親指シフト無し", "親指シフト左" or "親指シフト右".
    QString TabText() const;
    // The chooser's label for the key of this slot: the map and the key, "親指シフト無し — Q".
    QString ChooserLabel(std::uint8_t slot) const;

    int MapIndex() const { return m_mapIndex; }
    std::size_t ImageOffset() const { return kThumbMapOffset[static_cast<std::size_t>(m_mapIndex)]; }
    CCButton* KeyButton(int id) const;
    // The one-line legend above the keys: the hand colours, the red frame where the page
    // has one, and the edit mark.
    QWidget* Legend() const;
    // Whether the key holds the kana of the start values (the default image's map).
    bool IsKeyFactory(int id) const override;

protected:
    void CreateControls() override;
    void KeyToFactory(int id) override;

private:
    // The template's entry of the kana key with this control id; nullptr for none.
    static const KanaKeyDef* KeyDef(int id);
    // The kana the start values give slot n of the page's map.
    std::uint8_t FactoryKana(std::size_t n) const;
    void OnKeyButton(std::size_t key);
    // Sets every key's face, edit mark and tooltip from the session.
    void RefreshFaces();

    QWidget* m_legend = nullptr;

    int m_mapIndex;
    std::array<CCButton*, kKeyCount> m_keyButtons{};  // in the order of KeyDefs()
    KeyNavigation* m_navigation = new KeyNavigation(this);  // arrow keys between the keys
    QPushButton* m_shift1 = nullptr;                  // 1077
    QPushButton* m_shift2 = nullptr;                  // 1078
    QPushButton* m_leftThumb = nullptr;               // 1081
    QPushButton* m_rightThumb = nullptr;              // 1082
};
