// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/FunctionPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>
#include <algorithm>

#include "model/FunctionSettings.h"
#include "pages/ModalSeam.h"
#include "pages/UpDownCtrl.h"

const QString CFunctionPage::kJudgementRangeText =
    QStringLiteral("同時打鍵判定の値 %1 は 5 から 250 の範囲外です。\n"
                   "5 から 250 までの値を指定してください。");
const QString CFunctionPage::kJudgementRangeCaption = QStringLiteral("Warning");
const QString CFunctionPage::kKeyboardTypeRangeText =
    QStringLiteral("キーボードの種類 %1 はありません。\n"
                   "テンキー無し、拡張キー無し、フルキーボードのどれかを選んでください。");

namespace {

// The judgement time's box takes ASCII digits only (or nothing). Checked by hand: a regular
// expression would load and compile the expression engine at start-up for this alone.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (const QChar c : input)
            if (c < u'0' || c > u'9')
                return Invalid;
        return Acceptable;
    }
};

enum ControlKind { kRadio, kCheck, kEdit, kUpDown, kStatic, kGroup };

struct TemplateItem {
    int id;  // 0 for static texts and group boxes
    ControlKind kind;
    const char* text;
    int x, y, width, height;
};

// Template 101, in template order (dialog units).
const TemplateItem kTemplate[] = {
    {1002, kRadio, "テンキー無し", 7, 17, 51, 10},
    {1003, kRadio, "拡張キー無し", 7, 46, 53, 10},
    {1004, kRadio, "フルキーボード", 7, 75, 54, 10},
    {1005, kCheck, "親指シフト入力ローマ字出力機能", 77, 17, 109, 10},
    {1006, kCheck, "ロックモード機能", 81, 35, 59, 10},
    {1007, kCheck, "センターシフト機能", 149, 35, 66, 10},
    {1008, kCheck, "[F13]を\u201D全角英数\u201Dにする", 176, 77, 87, 10},
    {1009, kCheck, "[SHIFT]+[0] -> [@]", 15, 129, 69, 10},
    {1010, kCheck, "[親指右/左] -> [変換/無変換]", 94, 129, 100, 10},
    {1017, kEdit, "", 237, 35, 33, 14},
    {1018, kUpDown, "", 286, 45, 10, 14},
    {1011, kCheck, "[ = ]", 223, 129, 24, 10},
    {1012, kCheck, "[000] ", 256, 129, 29, 10},
    {0, kStatic, "FMT-KB202/A", 15, 28, 44, 9},
    {0, kStatic, "FMT-KB206", 15, 57, 36, 9},
    {0, kStatic, "FMT-KB207/", 15, 87, 41, 9},
    {0, kStatic, "2071", 40, 95, 15, 9},
    {0, kGroup, "キーボード", 3, 5, 61, 105},
    {0, kGroup, "機能設定", 68, 5, 228, 105},
    {0, kGroup, "フルキー機能有効化", 3, 116, 200, 31},
    {0, kGroup, "テンキー 機能有効化", 209, 116, 87, 31},
    {0, kStatic, "同時打鍵判定", 231, 24, 42, 8},
    {1013, kCheck, "[半角/全角]を無効にする", 81, 63, 86, 10},
    {1014, kCheck, "[英数]を\"半英固定\"にする", 81, 77, 90, 10},
    {1015, kCheck, "ひらがな/カタカナを無効にする", 176, 63, 97, 10},
    {0, kGroup, "IME 変更  (Microsoft IME 準拠)", 74, 52, 213, 53},
    {1016, kCheck, "[無変換]を\"IMEオン\"にする", 81, 91, 90, 10},
};

// What each option does, shown as the control's tooltip.
struct ControlTip {
    int id;
    const char* text;
};
const ControlTip kTips[] = {
    {1002, "テンキーの無いキーボード FMT-KB202/A を使うときに選びます。"},
    {1003, "拡張キーの無いキーボード FMT-KB206 を使うときに選びます。"},
    {1004, "テンキーも拡張キーもあるキーボード FMT-KB207/2071 を使うときに選びます。"},
    {1005, "親指シフトで打ったかなを変換器がローマ字のキー操作に直して送ります"
           "（オンのとき、下の機能と同時打鍵判定を設定できます）。"},
    {1006, "変換器のロックモード機能を使えるようにします（ローマ字出力がオンのときに設定できます）。"},
    {1007, "変換器のセンターシフト機能を使えるようにします（ローマ字出力がオンのときに設定できます）。"},
    {1008, "[F13] キーで全角英数の入力に切り替わるようにします。"},
    {1009, "[SHIFT]+[0] で @ を送るようにします。"},
    {1010, "親指右・親指左キーが変換・無変換キーとして働くようにします（ローマ字出力がオフのときに設定できます）。"},
    {1011, "テンキーの [=] キーを使えるようにします。"},
    {1012, "テンキーの [000] キーを使えるようにします。"},
    {1013, "[半角/全角] キーを押しても何も送らないようにします。"},
    {1014, "[英数] キーで半角英数の入力に固定されるようにします。"},
    {1015, "[ひらがな/カタカナ] キーを押しても何も送らないようにします。"},
    {1016, "[無変換] キーで IME がオンになるようにします。"},
    {1017, "親指キーと文字キーを同時に押したとみなす時間の長さです。5 から 250 までの値で、"
           "大きいほど長くなります（単位は変換器が決めます）。上下の矢印キーかボタンで変えます。"},
    {1018, "同時打鍵判定の値を 1 ずつ増やし、減らします（5 から 250 まで）。"},
};

// A radio button of the keyboard-type group. The arrow keys move to the next radio and
// select it, even when none was selected before.
class CTypeRadio : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QRadioButton::keyPressEvent(event);
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (auto* now = qobject_cast<QRadioButton*>(QApplication::focusWidget());
                now && now != this && now->parentWidget() == parentWidget() && !now->isChecked())
                now->click();
            break;
        default:
            break;
        }
    }
};

FunctionSettings::Options OptionsOf(const CFunctionPage& page)
{
    return {static_cast<std::uint8_t>(page.Option1()), static_cast<std::uint8_t>(page.Option2()),
            static_cast<std::uint8_t>(page.Option3())};
}

}  // namespace

CFunctionPage::CFunctionPage(QWidget* parent, EditSession* session)
    : CPageDialog(1002, EditPart::Function, session, parent)
{
    setObjectName(QStringLiteral("101"));
    CreateControls();
    m_spin->SetRange32(FunctionSettings::kJudgementMin, FunctionSettings::kJudgementMax);
    ShowSession();
}

std::uint8_t CFunctionPage::JudgementTime() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kJudgementTime);
}
std::uint32_t CFunctionPage::Option1() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kOption1);
}
std::uint32_t CFunctionPage::Option2() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kOption2);
}
std::uint32_t CFunctionPage::Option3() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kOption3);
}
std::uint8_t CFunctionPage::KeyboardType() const
{
    return FunctionSettings::At(Session().Current().record, FunctionSettings::kKeyboardType);
}

void CFunctionPage::SetJudgementTime(std::uint8_t value) { Session().Execute(edit::SetJudgementTime{value}); }

void CFunctionPage::SetKeyboardType(std::uint8_t type)
{
    Session().Execute(edit::SetSetting{FunctionSettings::kKeyboardType, type});
}

void CFunctionPage::CreateControls()
{
    const DialogUnits& units = Units();
    for (const TemplateItem& item : kTemplate) {
        const QString text = QString::fromUtf8(item.text);
        QWidget* control = nullptr;
        switch (item.kind) {
        case kRadio: {
            auto* radio = new CTypeRadio(text, this);
            const auto type = static_cast<std::uint8_t>(item.id - 1002);
            m_radios[type] = radio;
            connect(radio, &QRadioButton::clicked, this, [this, type] { OnKeyboardType(type); });
            connect(radio, &QRadioButton::toggled, this, [this] { SetRadioTabStop(); });
            control = radio;
            break;
        }
        case kCheck: {
            auto* box = new QCheckBox(text, this);
            const int id = item.id;
            connect(box, &QCheckBox::clicked, this, [this, box, id] { OnOptionClicked(box, id); });
            control = box;
            break;
        }
        case kEdit:
            m_edit = new QLineEdit(this);
            m_edit->setReadOnly(true);
            m_edit->setValidator(new DigitsValidator(m_edit));
            control = m_edit;
            break;
        case kUpDown:
            m_spin = new CUpDownCtrl(this);
            connect(m_spin, &CUpDownCtrl::DeltaPos, this, [this](int position, int delta) { OnSpinDelta(position, delta); });
            control = m_spin;
            break;
        case kStatic:
            control = new QLabel(text, this);
            break;
        case kGroup:
            control = new QGroupBox(text, this);
            break;
        }
        PlaceControl(control, item.id, units, item.x, item.y, item.width, item.height);
        if (item.kind == kRadio || item.kind == kCheck || item.kind == kStatic) {
            // A caption that this toolkit draws wider than the template allows gets the
            // width it needs; the template leaves room to the right of every one of them.
            if (control->sizeHint().width() > control->width())
                control->resize(control->sizeHint().width(), control->height());
        }
        if (item.kind == kStatic || item.kind == kGroup) {
            // Frames and labels only show text: they lie under the controls and let every
            // click through to them.
            control->setAttribute(Qt::WA_TransparentForMouseEvents);
            control->lower();
        }
        if (item.kind == kUpDown)
            m_spin->SetBuddy(m_edit);
    }
    for (const ControlTip& tip : kTips)
        Control(tip.id)->setToolTip(QString::fromUtf8(tip.text));
}

void CFunctionPage::ShowSettings(std::uint8_t judgementTime, std::uint8_t option1, std::uint8_t option2,
                                 std::uint8_t option3, std::uint8_t keyboardType)
{
    Session().Execute(edit::SetJudgementTime{judgementTime});
    Session().Execute(edit::SetOptions{option1, option2, option3});
    SetKeyboardType(keyboardType);
    ShowSession();
}

void CFunctionPage::ShowSession()
{
    const std::uint8_t judgementTime = JudgementTime();
    const std::uint8_t keyboardType = KeyboardType();
    m_spin->SetPos32(judgementTime);

    // A type other than 0, 1 and 2 checks none of the three.
    for (std::uint8_t type = 0; type < 3; ++type) {
        QRadioButton* radio = m_radios[type];
        radio->setAutoExclusive(false);
        radio->setChecked(type == keyboardType);
        radio->setAutoExclusive(true);
    }
    SetRadioTabStop();

    const FunctionSettings::Options options = OptionsOf(*this);
    for (const FunctionSettings::CheckMasks& masks : FunctionSettings::g_checkMasks) {
        if (auto* box = qobject_cast<QCheckBox*>(Control(masks.control)))
            box->setChecked(FunctionSettings::IsShownChecked(options, masks));
    }

    ApplyEnablingRule();
    m_edit->setText(QString::number(judgementTime));
}

void CFunctionPage::SetRadioTabStop()
{
    // Tab enters the group at its checked radio, or at the first when none is checked, and
    // leaves it from there; the arrow keys move within it. The other radios take the focus
    // from a click or an arrow key only.
    QRadioButton* entry = m_radios[0];
    for (QRadioButton* radio : m_radios)
        if (radio && radio->isChecked())
            entry = radio;
    for (QRadioButton* radio : m_radios)
        if (radio)
            radio->setFocusPolicy(radio == entry ? Qt::StrongFocus : Qt::ClickFocus);
}

void CFunctionPage::ApplyEnablingRule()
{
    // Decided by the stored romaji output bit, not by the check box.
    const bool romaji = (Option3() & FunctionSettings::kRomajiOutputMask) != 0;
    for (int id : {1006, 1007, 1008, 1013, 1014, 1015, 1016, 1017, 1018})
        Control(id)->setEnabled(romaji);
    Control(1010)->setEnabled(!romaji);
}

void CFunctionPage::OnKeyboardType(std::uint8_t type)
{
    // A click on the radio button already checked counts as an edit too.
    Edit(edit::SetSetting{FunctionSettings::kKeyboardType, type});
}

void CFunctionPage::OnOptionClicked(QCheckBox* box, int id)
{
    const FunctionSettings::CheckMasks* masks = FunctionSettings::MasksFor(id);
    if (!masks)
        return;
    const bool checked = box->checkState() == Qt::Checked;
    FunctionSettings::Options options = OptionsOf(*this);
    FunctionSettings::EditBits(options, *masks, checked);
    Edit(edit::SetOptions{options.first, options.second, options.third});
    if (id == 1005)
        ApplyEnablingRule();
}

void CFunctionPage::OnSpinDelta(int position, int delta)
{
    // Every step is an edit of the session, which merges consecutive steps into one step of
    // its history. The up-down control then writes the same number into the edit field.
    const int next = std::clamp(position + delta, int{FunctionSettings::kJudgementMin}, int{FunctionSettings::kJudgementMax});
    Edit(edit::SetJudgementTime{static_cast<std::uint8_t>(next), true});
}

bool CFunctionPage::SaveDataForWrite(bool toFile)
{
    const std::uint8_t judgementTime = JudgementTime();
    if (judgementTime < FunctionSettings::kJudgementMin || judgementTime > FunctionSettings::kJudgementMax) {
        ModalSeam::MessageBox(this, kJudgementRangeText.arg(judgementTime), kJudgementRangeCaption,
                              QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    if (toFile && KeyboardType() >= FunctionSettings::kTypeCount) {
        ModalSeam::MessageBox(this, kKeyboardTypeRangeText.arg(KeyboardType()), kJudgementRangeCaption,
                              QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    return true;
}
