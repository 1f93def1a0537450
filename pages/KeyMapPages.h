// The two key block pages: "キー設定1" (main block) and "キー設定2" (extended block). Each
// keeps a 132-slot working copy of the key remap table and edits its own share of it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "model/ConfigImage.h"
#include "pages/PageDialog.h"

// Working-copy value of a slot outside the page's share.
inline constexpr std::uint8_t kAbsentSlot = 0xF0;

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

    std::array<std::uint8_t, kKeyRemapSize> m_workingCopy{};

protected:
    CKeyMapPageBase(int firstTrackedId, const Share& share, QWidget* parent);

private:
    Share m_share;
};

class CKeyMap1Page : public CKeyMapPageBase {
    Q_OBJECT
public:
    explicit CKeyMap1Page(QWidget* parent = nullptr);
    static Share MainBlockShare();

    std::uint8_t m_rightThumb = 0x8A;  // record byte 7
    std::uint8_t m_leftThumb = 0x8B;   // record byte 8
};

class CKeyMap2Page : public CKeyMapPageBase {
    Q_OBJECT
public:
    explicit CKeyMap2Page(QWidget* parent = nullptr);
    static Share ExtendedBlockShare();

    // Enables the buttons of the keys that the keyboard model has.
    void ApplyKeyboardType(std::uint8_t type);
};
