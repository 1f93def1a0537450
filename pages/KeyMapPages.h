// The two key block pages: "キー設定1" (main block) and "キー設定2" (extended block). Each
// keeps a 132-slot working copy of the key remap table and edits its own share of it.
#pragma once

#include <QPushButton>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/ConfigImage.h"
#include "pages/PageDialog.h"

struct KeyEntry;

// Working-copy value of a slot outside the page's share.
inline constexpr std::uint8_t kAbsentSlot = 0xF0;

// One key of the drawn keyboard. The caption is drawn with narrow margins so that two
// full-width characters fit a single-width key. A caption too wide for one line is printed
// a little smaller, as the longer legends are on the keyboard itself, and broken over two
// lines only when even that does not fit.
class CKeyButton : public QPushButton {
    Q_OBJECT
public:
    CKeyButton(const QString& caption, QWidget* parent);

    // Where the caption is drawn, the font and the text flags it is drawn with.
    QRect CaptionRect() const;
    QFont CaptionFont() const;
    int CaptionFlags() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CKeyMapPageBase : public CPageDialog {
    Q_OBJECT
public:
    using Share = std::bitset<kKeyRemapSize>;

    // Copies image bytes 380 + d into the slots of the share; nothing with no image.
    void LoadFromImage(const ConfigImage* image);
    // Copies the slots of the share into image bytes 380 + d; nothing with no image.
    ConfigImage* StoreToImage(ConfigImage* image) const;

    // Which slots the page loads and stores: fixed for the page's life, whatever values
    // the converter sends.
    const Share& PageShare() const { return m_share; }

    // Runs the key code chooser for the key of this key-table row: labelled with the key's
    // legend, offering the choices (ended by an empty text), opening on the name of the
    // code in force (current, or the row's slot when no current code is given). Gives the
    // usage code of the chosen name ("無し" gives 0x00), or nothing when the chooser closed
    // with nothing selected. With no current code a different result goes into the slot
    // and sets the change flag; an empty answer leaves slot and flag as they were.
    std::optional<std::uint8_t> ChooseKeyCode(const KeyEntry& row, const QString* choices,
                                              std::optional<std::uint8_t> current = std::nullopt);

    std::array<std::uint8_t, kKeyRemapSize> m_workingCopy{};

protected:
    // The short lists of PC key names that a key may send.
    enum class Choices {
        OwnName,     // the single name of the key's own row
        Modifier,    // 英字, 英小文字, CTRL, ALT, タブ
        CancelKey,   // 取消
        RightThumb,  // 親指右
        LeftThumb,   // 親指左
        PF,          // PF15..PF20: own name first
        Dictionary,  // 辞書, 抹消, 登録: own name first
        PageKey,     // 前行, 次行
        ExecuteKey,  // 実行
        EqualsKey,   // ten-key "="
        PointKey,    // ten-key "." and "000"
        SystemRequest,
    };

    // A button of the page's template: position and size in dialog units, the device key
    // code of its key-table row, and its list.
    struct KeyButtonDef {
        int id;
        const char16_t* caption;
        int x, y, width, height;
        std::uint8_t deviceCode;
        Choices choices;
    };

    struct KeyButton {
        int id;
        const KeyEntry* row;
        std::vector<QString> choices;  // ends with an empty text
    };

    CKeyMapPageBase(int firstTrackedId, const Share& share, QWidget* parent);

    // Creates the buttons in template order, which is also their tab order.
    void CreateKeyButtons(std::span<const KeyButtonDef> defs);
    // A click on a key button: the chooser for its row's slot.
    virtual void OnKeyButton(const KeyButton& key);

private:
    Share m_share;
    std::vector<KeyButton> m_keys;
};

class CKeyMap1Page : public CKeyMapPageBase {
    Q_OBJECT
public:
    explicit CKeyMap1Page(QWidget* parent = nullptr);
    static Share MainBlockShare();

    std::uint8_t m_rightThumb = 0x8A;  // record byte 7
    std::uint8_t m_leftThumb = 0x8B;   // record byte 8

protected:
    // The thumb keys edit the thumb outputs, not their slots 0x67 and 0x68.
    void OnKeyButton(const KeyButton& key) override;
};

class CKeyMap2Page : public CKeyMapPageBase {
    Q_OBJECT
public:
    explicit CKeyMap2Page(QWidget* parent = nullptr);
    static Share ExtendedBlockShare();

    // Enables the buttons of the keys that the keyboard model has.
    void ApplyKeyboardType(std::uint8_t type);
};
