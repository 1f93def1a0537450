// SPDX-License-Identifier: GPL-2.0-or-later
// The two key block pages: "キー設定1" (main block) and "キー設定2" (extended block). Each
// shows its own share of the session's key remap table (its working copy: the slots of the
// share, absent elsewhere) and edits it.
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
#include "pages/KeyNavigation.h"
#include "pages/PageDialog.h"

struct KeyEntry;

// Working-copy value of a slot outside the page's share.
inline constexpr std::uint8_t kAbsentSlot = 0xF0;

// One key of the drawn keyboard. The caption is drawn with narrow margins so that two
// full-width characters fit a single-width key. A caption too wide for one line is printed
// a little smaller, as the longer legends are on the keyboard itself, and broken over two
// lines only when even that does not fit.
// A key that sends another code than its factory one shows that code's name on a second,
// smaller line under the caption; a key edited since the last Apply carries a mark in its
// top right corner.
class CKeyButton : public QPushButton {
    Q_OBJECT
public:
    CKeyButton(const QString& caption, QWidget* parent);

    // The second line: the name of the code the key sends, or empty for none.
    void SetRemapText(const QString& text);
    const QString& RemapText() const { return m_remapText; }
    void SetEdited(bool edited);
    bool IsEdited() const { return m_edited; }

    // Where the caption is drawn, the font and the text flags it is drawn with.
    QRect CaptionRect() const;
    QFont CaptionFont() const;
    int CaptionFlags() const;
    // Where the second line is drawn, its font (one or two points smaller than the dialog
    // font), and the text drawn there: shortened to fit, or for a name of two words on a key
    // with room for two lines, the words on two lines. Caption and second line lie below the
    // edit mark's corner and apart from each other.
    QRect RemapRect() const;
    QFont RemapFont() const;
    QString ShownRemapText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The key's inside below the edit mark's corner.
    QRect MarkClearRect() const;

    QString m_remapText;
    bool m_edited = false;
};

class CKeyMapPageBase : public CPageDialog {
    Q_OBJECT
public:
    using Share = std::bitset<kKeyRemapSize>;

    // Puts image bytes 380 + d of the share into the session, as no edit of the page (the
    // change flag stays); nothing with no image.
    void LoadFromImage(const ConfigImage* image);
    // Copies the slots of the share into image bytes 380 + d; nothing with no image.
    ConfigImage* StoreToImage(ConfigImage* image) const;

    // Slot d as the page shows it: the session's code for a slot of the share, else
    // kAbsentSlot; all 132 of them.
    std::uint8_t Slot(std::size_t d) const;
    std::array<std::uint8_t, kKeyRemapSize> WorkingCopy() const;
    // Puts a code into slot d of the session, as no edit of the page, and shows it.
    void SetSlot(std::size_t d, std::uint8_t code);
    void ShowSession() override { RefreshKeys(); }

    // Which slots the page loads and stores: fixed for the page's life, whatever values
    // the converter sends.
    const Share& PageShare() const { return m_share; }

    // What a key sends now, and what it sends from the factory: its slot's value and the
    // default key remap table's, or the thumb output and its start value.
    virtual std::uint8_t CodeOfKey(int id) const;
    virtual std::uint8_t FactoryCodeOfKey(int id) const;
    // Whether the key's code differs from the session's base (what was last read, written,
    // opened or saved).
    virtual bool IsKeyEdited(int id) const;
    // The name of a code as a key shows it: the PC key name, "無し" for 0x00, or the code
    // in hexadecimal when it has no name.
    static QString CodeName(std::uint8_t code);
    CKeyButton* KeyButtonById(int id) const;
    bool IsKeyFactory(int id) const override;

    // Sets every key's second line, tooltip and edit mark from the session.
    void RefreshKeys();

    // Runs the key code chooser for the key of this key-table row: labelled with the key's
    // legend, offering the choices (ended by an empty text), opening on the name of the
    // code in force (current, or the row's slot when no current code is given). Gives the
    // usage code of the chosen name ("無し" gives 0x00), or nothing when the chooser closed
    // with nothing selected. With no current code a different result goes into the slot
    // as an edit of the page (the change flag); an empty answer leaves slot and flag as they were.
    std::optional<std::uint8_t> ChooseKeyCode(const KeyEntry& row, const QString* choices,
                                              std::optional<std::uint8_t> current = std::nullopt);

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

    CKeyMapPageBase(int firstTrackedId, EditPart part, const Share& share, EditSession* session, QWidget* parent);

    // Creates the buttons in template order, which is also their tab order, and the keys'
    // rows and lists with them.
    void CreateKeyButtons(std::span<const KeyButtonDef> defs);
    // A click on a key button: the chooser for its row's slot.
    virtual void OnKeyButton(const KeyButton& key);
    // The key's slot back to the default key remap table's code.
    void KeyToFactory(int id) override;
    // The tooltip of a key that sends its factory code; empty for most keys.
    virtual QString PlainToolTip(int id) const;
    const KeyButton* KeyById(int id) const;

private:
    Share m_share;
    std::vector<KeyButton> m_keys;
    KeyNavigation* m_navigation = new KeyNavigation(this);  // arrow keys between the keys
};

class CKeyMap1Page : public CKeyMapPageBase {
    Q_OBJECT
public:
    // session: see CPageDialog.
    explicit CKeyMap1Page(QWidget* parent = nullptr, Build build = Build::Now, EditSession* session = nullptr);
    static Share MainBlockShare();

    // The thumb outputs, record bytes 7 and 8 of the session.
    std::uint8_t RightThumb() const;
    std::uint8_t LeftThumb() const;
    // Put a thumb output into the session, as no edit of the page, and show it.
    void SetRightThumb(std::uint8_t code);
    void SetLeftThumb(std::uint8_t code);

    std::uint8_t CodeOfKey(int id) const override;
    std::uint8_t FactoryCodeOfKey(int id) const override;
    bool IsKeyEdited(int id) const override;

protected:
    void CreateControls() override;
    // The thumb keys edit the thumb outputs, not their slots 0x67 and 0x68.
    void OnKeyButton(const KeyButton& key) override;
    void KeyToFactory(int id) override;
    QString PlainToolTip(int id) const override;
};

class CKeyMap2Page : public CKeyMapPageBase {
    Q_OBJECT
public:
    // session: see CPageDialog.
    explicit CKeyMap2Page(QWidget* parent = nullptr, Build build = Build::Now, EditSession* session = nullptr);
    static Share ExtendedBlockShare();

    // Enables the buttons of the keys that the keyboard model has.
    void ApplyKeyboardType(std::uint8_t type);

protected:
    void CreateControls() override;
};
