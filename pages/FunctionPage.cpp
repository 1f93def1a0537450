#include "pages/FunctionPage.h"

#include "model/FunctionSettings.h"

CFunctionPage::CFunctionPage(QWidget* parent) : CPageDialog(1002, parent)
{
    setObjectName(QStringLiteral("101"));
    using namespace FunctionSettings;
    ShowSettings(kStartJudgementTime, kStartOption1, kStartOption2, kStartOption3, kStartKeyboardType);
}

void CFunctionPage::ShowSettings(std::uint8_t judgementTime, std::uint8_t option1, std::uint8_t option2,
                                 std::uint8_t option3, std::uint8_t keyboardType)
{
    m_judgementTime = judgementTime;
    m_option1 = option1;
    m_option2 = option2;
    m_option3 = option3;
    m_keyboardType = keyboardType;
}

bool CFunctionPage::SaveData() { return true; }
