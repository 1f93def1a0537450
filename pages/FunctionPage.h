// SPDX-License-Identifier: GPL-2.0-or-later
// The first tab, "機能設定": keyboard type, judgement time and the option switches.
#pragma once

#include <cstdint>

#include "pages/PageDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class CUpDownCtrl;

class CFunctionPage : public CPageDialog {
    Q_OBJECT
public:
    // session: see CPageDialog.
    explicit CFunctionPage(QWidget* parent = nullptr, EditSession* session = nullptr);

    // Puts record bytes 3, 4, 5, 6 and 9 into the session and sets every control from them.
    // Leaves the change flag alone.
    void ShowSettings(std::uint8_t judgementTime, std::uint8_t option1, std::uint8_t option2,
                      std::uint8_t option3, std::uint8_t keyboardType);
    // Sets every control from the session's record.
    void ShowSession() override;
    // Before a write (Apply, a saved file): whether the page holds values a write may carry.
    // A judgement time outside 5..250 (the converter may have held one) is refused with a
    // message; the caller then writes nothing. A keyboard type without a radio button is
    // carried to the converter as it was, but refused for a file (a configuration file holds
    // only types that exist).
    bool SaveDataForWrite(bool toFile);

    // The session's values of the page: the judgement time (the edit field shows it; every
    // step of the up-down control is an edit of the session), the option bytes (in the low 8 bits) and the keyboard type.
    std::uint8_t JudgementTime() const;
    std::uint32_t Option1() const;
    std::uint32_t Option2() const;
    std::uint32_t Option3() const;
    std::uint8_t KeyboardType() const;
    // Put one value into the session as no edit of the page: the controls and the change
    // flag stay as they are.
    void SetJudgementTime(std::uint8_t value);
    void SetKeyboardType(std::uint8_t type);

    static const QString kJudgementRangeText;  // the message of a rejected judgement time
    static const QString kJudgementRangeCaption;
    static const QString kKeyboardTypeRangeText;  // a keyboard type no radio button offers

private:
    void CreateControls();
    void ApplyEnablingRule();
    void SetRadioTabStop();
    void OnKeyboardType(std::uint8_t type);
    void OnOptionClicked(QCheckBox* box, int id);
    void OnSpinDelta(int position, int delta);

    QRadioButton* m_radios[3] = {};
    QLineEdit* m_edit = nullptr;      // 1017
    CUpDownCtrl* m_spin = nullptr;    // 1018
};
