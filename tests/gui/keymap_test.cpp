// SPDX-License-Identifier: GPL-2.0-or-later
// The two key block pages on their own: every key button against its template row, the
// chooser each opens and what it edits, the share copies, the keyboard-type enabling.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "app/NubrelDlg.h"
#include "model/KeyTable.h"
#include "model/EditSession.h"
#include "pages/FunctionPage.h"
#include "pages/KeyMapPages.h"
#include "pages/OyaMapPage.h"
#include "pages/CCButton.h"
#include "pages/KeyModifyDlg.h"
#include "pages/ModalSeam.h"
#include "support/ChooserAnswer.h"

namespace {

constexpr int kLeftThumb = -1;
constexpr int kRightThumb = -2;

const QStringList kModifier{u"英数 / Caps Lock"_qs, u"Tab"_qs, u"Ctrl"_qs, u"Alt"_qs, u"ひらがな / カタカナ"_qs};
const QStringList kCancel{u"無し"_qs, u"(Cancel)"_qs, u"ESC"_qs};
const QStringList kRightThumbList{u"変換"_qs, u"F14"_qs, u"F15"_qs, u"F16"_qs, u"F17"_qs, u"F18"_qs, u"F19"_qs, u"F20"_qs};
const QStringList kLeftThumbList{u"無変換"_qs, u"F14"_qs, u"F15"_qs, u"F16"_qs, u"F17"_qs, u"F18"_qs, u"F19"_qs, u"F20"_qs};
const QStringList kPageKey{u"Page Up"_qs, u"Page Down"_qs};
const QStringList kExecute{u"無し"_qs, u"(Execute)"_qs, u"Enter"_qs, u"T_Enter"_qs};
const QStringList kEquals{u"無し"_qs, u"Clear (T=)"_qs, u"Num Lock"_qs};
const QStringList kPoint{u"無し"_qs, u"T."_qs, u"Num Lock"_qs, u"(T000)"_qs};
const QStringList kSysReq{u"無し"_qs, u"(System Request)"_qs, u"Num Lock"_qs};

QStringList Own(const char16_t* name) { return {QString::fromUtf16(name)}; }
QStringList Pf(const char16_t* own)
{
    return QStringList{QString::fromUtf16(own)} + QStringList{u"End"_qs, u"Alt"_qs, u"Scroll Lock"_qs, u"Num Lock"_qs,
                                                              u"Windows"_qs, u"Application"_qs};
}
QStringList Dictionary(const char16_t* own)
{
    return QStringList{QString::fromUtf16(own)} + QStringList{u"Preint Screen"_qs, u"Scroll Lock"_qs, u"Pause / SysReq"_qs};
}

struct ButtonRow {
    int id;
    const char16_t* caption;
    int x, y, width, height;
    int edits;  // slot, or kLeftThumb / kRightThumb
    const char16_t* label;
    QStringList choices;
};

// The templates, in template order.
const std::vector<ButtonRow>& MainBlockRows()
{
    static const std::vector<ButtonRow> rows{
        {1021, u"ESC", 3, 5, 17, 22, 0x01, u"ESC", Own(u"ESC")},
        {1022, u"1", 23, 5, 17, 22, 0x02, u"1", Own(u"1")},
        {1023, u"2", 42, 5, 17, 22, 0x03, u"2", Own(u"2")},
        {1024, u"3", 62, 5, 17, 22, 0x04, u"3", Own(u"3")},
        {1025, u"4", 82, 5, 17, 22, 0x05, u"4", Own(u"4")},
        {1026, u"5", 102, 5, 17, 22, 0x06, u"5", Own(u"5")},
        {1027, u"6", 121, 5, 17, 22, 0x07, u"6", Own(u"6")},
        {1028, u"7", 141, 5, 17, 22, 0x08, u"7", Own(u"7")},
        {1029, u"8", 161, 5, 17, 22, 0x09, u"8", Own(u"8")},
        {1030, u"9", 181, 5, 17, 22, 0x0A, u"9", Own(u"9")},
        {1031, u"0", 200, 5, 17, 22, 0x0B, u"0", Own(u"0")},
        {1032, u"-", 220, 5, 17, 22, 0x0C, u"-", Own(u"-")},
        {1033, u"^", 239, 5, 17, 22, 0x0D, u"^", Own(u"^")},
        {1034, u"\\", 259, 5, 17, 22, 0x0E, u"\\", Own(u"\\")},
        {1061, u"]", 279, 5, 17, 22, 0x29, u"]", Own(u"]")},
        {1074, u"英字", 3, 29, 26, 22, 0x6A, u"英字", kModifier},
        {1037, u"Q", 32, 29, 17, 22, 0x11, u"Q", Own(u"Q")},
        {1038, u"W", 52, 29, 17, 22, 0x12, u"W", Own(u"W")},
        {1039, u"E", 71, 29, 17, 22, 0x13, u"E", Own(u"E")},
        {1040, u"R", 91, 29, 17, 22, 0x14, u"R", Own(u"R")},
        {1041, u"T", 111, 29, 17, 22, 0x15, u"T", Own(u"T")},
        {1042, u"Y", 131, 29, 17, 22, 0x16, u"Y", Own(u"Y")},
        {1043, u"U", 150, 29, 17, 22, 0x17, u"U", Own(u"U")},
        {1044, u"I", 170, 29, 17, 22, 0x18, u"I", Own(u"I")},
        {1045, u"O", 190, 29, 17, 22, 0x19, u"O", Own(u"O")},
        {1046, u"P", 210, 29, 17, 22, 0x1A, u"P", Own(u"P")},
        {1060, u":", 229, 29, 17, 22, 0x28, u":", Own(u":")},
        {1048, u"[", 249, 29, 17, 22, 0x1C, u"[", Own(u"[")},
        {1049, u"ENT", 274, 29, 22, 45, 0x1D, u"ENTER", Own(u"Enter")},
        {1075, u"英小文字", 3, 53, 30, 22, 0x6F, u"英小文字", kModifier},
        {1050, u"A", 37, 53, 17, 22, 0x1E, u"A", Own(u"A")},
        {1051, u"S", 57, 53, 17, 22, 0x1F, u"S", Own(u"S")},
        {1052, u"D", 77, 53, 17, 22, 0x20, u"D", Own(u"D")},
        {1053, u"F", 97, 53, 17, 22, 0x21, u"F", Own(u"F")},
        {1054, u"G", 116, 53, 17, 22, 0x22, u"G", Own(u"G")},
        {1055, u"H", 136, 53, 17, 22, 0x23, u"H", Own(u"H")},
        {1056, u"J", 155, 53, 17, 22, 0x24, u"J", Own(u"J")},
        {1057, u"K", 175, 53, 17, 22, 0x25, u"K", Own(u"K")},
        {1058, u"L", 195, 53, 17, 22, 0x26, u"L", Own(u"L")},
        {1059, u";", 215, 53, 17, 22, 0x27, u";", Own(u";")},
        {1035, u"後退", 234, 53, 17, 22, 0x0F, u"後退", Own(u"Back Space")},
        {1076, u"取消", 254, 53, 17, 22, 0x72, u"取消", kCancel},
        {1077, u"SHIFT", 3, 77, 42, 22, 0x53, u"SHIFT", Own(u"Shift")},
        {1062, u"Z", 47, 77, 17, 22, 0x2A, u"Z", Own(u"Z")},
        {1063, u"X", 67, 77, 17, 22, 0x2B, u"X", Own(u"X")},
        {1064, u"C", 87, 77, 17, 22, 0x2C, u"C", Own(u"C")},
        {1065, u"V", 107, 77, 17, 22, 0x2D, u"V", Own(u"V")},
        {1066, u"B", 126, 77, 17, 22, 0x2E, u"B", Own(u"B")},
        {1067, u"N", 146, 77, 17, 22, 0x2F, u"N", Own(u"N")},
        {1068, u"M", 166, 77, 17, 22, 0x30, u"M", Own(u"M")},
        {1069, u",", 186, 77, 17, 22, 0x31, u",", Own(u",")},
        {1070, u".", 205, 77, 17, 22, 0x32, u".", Own(u".")},
        {1071, u"/", 225, 77, 17, 22, 0x33, u"/", Own(u"/")},
        {1072, u"_", 245, 77, 17, 22, 0x34, u"_", Own(u"_")},
        {1078, u"SHIFT", 265, 77, 31, 22, 0x53, u"SHIFT", Own(u"Shift")},
        {1079, u"CTRL", 3, 101, 26, 22, 0x52, u"CTRL", kModifier},
        {1080, u"ALT", 31, 101, 26, 22, 0x5C, u"ALT", kModifier},
        {1036, u"タブ", 61, 101, 26, 22, 0x10, u"タブ", kModifier},
        {1081, u"親指左", 90, 101, 44, 22, kLeftThumb, u"親指左", kLeftThumbList},
        {1082, u"親指右", 136, 101, 44, 22, kRightThumb, u"親指右", kRightThumbList},
        {1073, u"空白", 182, 101, 94, 22, 0x35, u"空白", Own(u"Space")},
        {1083, u"か漢", 279, 101, 17, 22, 0x59, u"かな漢字", Own(u"F24")},
        {1084, u"無変換", 107, 125, 26, 22, 0x57, u"無変換", Own(u"無変換")},
        {1085, u"変換", 136, 125, 26, 22, 0x58, u"変換", Own(u"変換")},
    };
    return rows;
}

const std::vector<ButtonRow>& ExtendedBlockRows()
{
    static const std::vector<ButtonRow> rows{
        {1079, u"PUS", 34, 5, 17, 22, 0x7C, u"PAUSE", Own(u"Pause / SysReq")},
        {1080, u"CPY", 64, 5, 17, 22, 0x7D, u"COPY", Own(u"Preint Screen")},
        {1021, u"PF1", 34, 29, 17, 22, 0x5D, u"PF1", Own(u"F1")},
        {1022, u"PF2", 54, 29, 17, 22, 0x5E, u"PF2", Own(u"F2")},
        {1023, u"PF3", 73, 29, 17, 22, 0x5F, u"PF3", Own(u"F3")},
        {1024, u"PF4", 93, 29, 17, 22, 0x60, u"PF4", Own(u"F4")},
        {1025, u"PF5", 113, 29, 17, 22, 0x61, u"PF5", Own(u"F5")},
        {1026, u"PF6", 34, 53, 17, 22, 0x62, u"PF6", Own(u"F6")},
        {1027, u"PF7", 54, 53, 17, 22, 0x63, u"PF7", Own(u"F7")},
        {1028, u"PF8", 73, 53, 17, 22, 0x64, u"PF8", Own(u"F8")},
        {1029, u"PF9", 93, 53, 17, 22, 0x65, u"PF9", Own(u"F9")},
        {1030, u"PF10", 113, 53, 17, 22, 0x66, u"PF10", Own(u"F10")},
        {1031, u"PF11", 34, 77, 17, 22, 0x69, u"PF11", Own(u"F11")},
        {1032, u"PF12", 54, 77, 17, 22, 0x5B, u"PF12", Own(u"F12")},
        {1033, u"PF13", 34, 101, 17, 22, 0x74, u"PF13", Own(u"F13")},
        {1034, u"PF14", 54, 101, 17, 22, 0x75, u"PF14", Own(u"F14")},
        {1035, u"PF15", 73, 101, 17, 22, 0x76, u"PF15", Pf(u"F15")},
        {1036, u"PF16", 93, 101, 17, 22, 0x77, u"PF16", Pf(u"F16")},
        {1037, u"PF17", 34, 125, 17, 21, 0x78, u"PF17", Pf(u"F17")},
        {1038, u"PF18", 54, 125, 17, 21, 0x79, u"PF18", Pf(u"F18")},
        {1039, u"PF19", 73, 125, 17, 21, 0x7A, u"PF19", Pf(u"F19")},
        {1040, u"PF20", 93, 125, 17, 21, 0x7B, u"PF20", Pf(u"F20")},
        {1041, u"辞書", 145, 5, 17, 22, 0x6B, u"漢字辞書", Dictionary(u"F21")},
        {1042, u"抹消", 165, 5, 17, 22, 0x6C, u"単語抹消", Dictionary(u"F22")},
        {1043, u"登録", 186, 5, 17, 22, 0x6D, u"単語登録", Dictionary(u"F23")},
        {1044, u"前行", 145, 29, 17, 22, 0x6E, u"前行", kPageKey},
        {1045, u"HM", 165, 29, 17, 22, 0x4E, u"HOME", Own(u"Home")},
        {1046, u"次行", 186, 29, 17, 22, 0x70, u"次行", kPageKey},
        {1047, u"半全", 145, 53, 17, 22, 0x71, u"半角 / 全角", Own(u"半角 / 全角")},
        {1048, u"削除", 165, 53, 17, 22, 0x4B, u"削除", Own(u"Delete")},
        {1049, u"挿入", 186, 53, 17, 22, 0x48, u"挿入", Own(u"Insert")},
        {1068, u"↑", 165, 77, 17, 22, 0x4D, u"↑", Own(u"↑")},
        {1070, u"←", 145, 88, 17, 22, 0x4F, u"←", Own(u"←")},
        {1071, u"→", 186, 88, 17, 22, 0x51, u"→", Own(u"→")},
        {1069, u"↓", 165, 101, 17, 22, 0x50, u"↓", Own(u"↓")},
        {1072, u"実行", 145, 125, 58, 21, 0x73, u"実行", kExecute},
        {1060, u"*", 217, 29, 17, 22, 0x36, u"T*", Own(u"T*")},
        {1061, u"/", 238, 29, 17, 22, 0x37, u"T/", Own(u"T/")},
        {1062, u"+", 258, 29, 17, 22, 0x38, u"T+", Own(u"T+")},
        {1063, u"-", 279, 29, 17, 22, 0x39, u"T-", Own(u"T-")},
        {1057, u"7", 217, 53, 17, 22, 0x3A, u"T7", Own(u"T7")},
        {1058, u"8", 238, 53, 17, 22, 0x3B, u"T8", Own(u"T8")},
        {1059, u"9", 258, 53, 17, 22, 0x3C, u"T9", Own(u"T9")},
        {1064, u"=", 279, 53, 17, 22, 0x3D, u"T=", kEquals},
        {1054, u"4", 217, 77, 17, 22, 0x3E, u"T4", Own(u"T4")},
        {1055, u"5", 238, 77, 17, 22, 0x3F, u"T5", Own(u"T5")},
        {1056, u"6", 258, 77, 17, 22, 0x40, u"T6", Own(u"T6")},
        {1065, u".", 279, 77, 17, 22, 0x47, u"T.", kPoint},
        {1051, u"1", 217, 101, 17, 22, 0x42, u"T1", Own(u"T1")},
        {1052, u"2", 238, 101, 17, 22, 0x43, u"T2", Own(u"T2")},
        {1053, u"3", 258, 101, 17, 22, 0x44, u"T3", Own(u"T3")},
        {1066, u"ENT", 279, 101, 17, 45, 0x45, u"T ENTER", Own(u"T_Enter")},
        {1050, u"0", 217, 125, 38, 21, 0x46, u"T0", Own(u"T0")},
        {1067, u"000", 258, 125, 17, 21, 0x4A, u"T000", kPoint},
        {1073, u"SYS", 3, 5, 17, 22, 0x7E, u"SYSREQ", kSysReq},
        {1074, u"EX1", 3, 29, 17, 22, 0x7F, u"EXT1", Own(u"Windows")},
        {1075, u"EX2", 3, 53, 17, 22, 0x80, u"EXT2", Own(u"Application")},
        {1076, u"SCL", 3, 77, 17, 22, 0x81, u"SCROLL LOCK", Own(u"Scroll Lock")},
        {1077, u"HM", 3, 101, 17, 22, 0x82, u"HOME", Own(u"Home")},
        {1078, u"END", 3, 125, 17, 21, 0x83, u"END", Own(u"End")},
    };
    return rows;
}

// Clicks the key button and answers the chooser it opens: picks the text and confirms with
// OK, or, with a null pick, closes it at once with Esc.
ChooserSeen Answer(QWidget* page, int id, const QString& pick = QString())
{
    ChooserSeen seen;
    ModalSeam::SetHook([&](QDialog& dialog) { AnswerChooser(dialog, pick, seen); });
    auto* button = qobject_cast<QPushButton*>(FindControl(page, id));
    if (button)
        button->click();
    ModalSeam::SetHook({});
    return seen;
}

std::uint8_t Usage(const QString& name)
{
    return CKeyTable().UsageFromName(std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()),
                                                         static_cast<std::size_t>(name.size())));
}

}  // namespace

class KeyMapTest : public QObject {
    Q_OBJECT
private slots:
    void keyButtons_data();
    void keyButtons();
    void templateOrder();
    void mainBlockEdgeCases();
    void thumbOutputs();
    void extendedBlockEdgeCases();
    void storeLeavesAbsentSlotsUntouched();
    void keyboardTypeEnabling_data();
    void keyboardTypeEnabling();
    void sharesAreFixedAndDisjointWhereEdited();
    void converterF0IsAnOrdinaryCode();
    void emptyAnswerKeepsTheCode();
    void remapShownOnTheKey_data();
    void remapShownOnTheKey();
    void editMarkUntilCleared();
    void pagesAreViewsOfTheSession();
    void enterAndEscDoNothing();
    void focusMemory();
    void focusReturnsAfterTabSwitch();
    void screenshots();
};

void KeyMapTest::remapShownOnTheKey_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("code");  // put into the key's slot, or its thumb output
    QTest::addColumn<QString>("line");  // the second line; empty: none
    QTest::addColumn<QString>("tip");   // the tooltip's first line
    QTest::newRow("CTRL sends Alt") << 1 << 1079 << 0xE2 << u"Alt"_qs << u"CTRL → Alt"_qs;
    QTest::newRow("CTRL sends Ctrl") << 1 << 1079 << 0xE0 << QString() << QString();
    QTest::newRow("Q sends A") << 1 << 1037 << 0x04 << u"A"_qs << u"Q → A"_qs;
    QTest::newRow("取消 sends nothing") << 1 << 1076 << 0x00 << u"無し"_qs << u"取消 → 無し"_qs;
    QTest::newRow("取消 sends its factory ESC") << 1 << 1076 << 0x29 << QString() << QString();
    QTest::newRow("取消 sends (Cancel)") << 1 << 1076 << 0x9B << u"(Cancel)"_qs << u"取消 → (Cancel)"_qs;
    QTest::newRow("ENT sends a code without a name") << 1 << 1049 << 0xF0 << u"0xF0"_qs << u"ENTER → 0xF0"_qs;
    QTest::newRow("英字 sends Tab") << 1 << 1074 << 0x2B << u"Tab"_qs << u"英字 → Tab"_qs;
    QTest::newRow("right thumb sends F14") << 1 << 1082 << 0x69 << u"F14"_qs << u"親指右 → F14"_qs;
    QTest::newRow("left thumb sends 無変換") << 1 << 1081 << 0x8B << QString() << u"左の親指キー"_qs;
    QTest::newRow("PF15 sends Num Lock") << 2 << 1035 << 0x53 << u"Num Lock"_qs << u"PF15 → Num Lock"_qs;
    QTest::newRow("SCL sends Preint Screen") << 2 << 1076 << 0x46 << u"Preint Screen"_qs
                                             << u"SCROLL LOCK → Preint Screen"_qs;
    QTest::newRow("英字 sends 英数 / Caps Lock") << 1 << 1074 << 0x39 << QString() << QString();
    QTest::newRow("英小文字 sends 英数 / Caps Lock")
        << 1 << 1075 << 0x39 << u"英数 / Caps Lock"_qs << u"英小文字 → 英数 / Caps Lock"_qs;
    QTest::newRow("辞書 sends Scroll Lock") << 2 << 1041 << 0x47 << u"Scroll Lock"_qs << u"漢字辞書 → Scroll Lock"_qs;
    QTest::newRow("PF1 sends F1") << 2 << 1021 << 0x3A << QString() << QString();
}

// A key whose code differs from its factory code shows the code's name on a second line
// and says "key → code" in its tooltip; a key that sends its factory code shows neither.
void KeyMapTest::remapShownOnTheKey()
{
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(int, code);
    QFETCH(QString, line);
    QFETCH(QString, tip);
    std::unique_ptr<CKeyMapPageBase> keys;
    if (page == 1)
        keys = std::make_unique<CKeyMap1Page>();
    else
        keys = std::make_unique<CKeyMap2Page>();
    // Loaded from an image, as from the converter.
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    const auto* row = [&]() -> const ButtonRow* {
        for (const ButtonRow& r : page == 1 ? MainBlockRows() : ExtendedBlockRows())
            if (r.id == id)
                return &r;
        return nullptr;
    }();
    QVERIFY(row);
    auto* map1 = dynamic_cast<CKeyMap1Page*>(keys.get());
    if (row->edits == kLeftThumb)
        map1->SetLeftThumb(static_cast<std::uint8_t>(code));
    else if (row->edits == kRightThumb)
        map1->SetRightThumb(static_cast<std::uint8_t>(code));
    else
        image[kKeyRemapOffset + static_cast<std::size_t>(row->edits)] = static_cast<std::uint8_t>(code);
    keys->LoadFromImage(&image);
    keys->ClearEditMarks();

    for (const ButtonRow& other : page == 1 ? MainBlockRows() : ExtendedBlockRows()) {
        CKeyButton* button = keys->KeyButtonById(other.id);
        QVERIFY(button);
        QVERIFY(!button->IsEdited());
        if (other.id != id) {
            // Every other key sends its factory code: no second line; the thumb keys explain
            // themselves, and a key with one name says that it cannot be changed.
            QVERIFY2(button->RemapText().isEmpty(), qPrintable(button->text()));
            if (other.edits < 0)
                QVERIFY(!button->toolTip().isEmpty());
            else
                QCOMPARE(button->toolTip(), other.choices.size() == 1 ? CKeyModifyDlg::kFixedKeyText : QString());
        }
    }
    CKeyButton* button = keys->KeyButtonById(id);
    QCOMPARE(button->RemapText(), line);
    if (tip.isEmpty())
        QCOMPARE(button->toolTip(), row->choices.size() == 1 ? CKeyModifyDlg::kFixedKeyText : QString());
    else
        QVERIFY2(button->toolTip().section(QLatin1Char('\n'), 0, 0).startsWith(tip), qPrintable(button->toolTip()));
    // The caption stays as the template gives it, on its own line above the code's name,
    // and the name is drawn whole or shortened within the key.
    QCOMPARE(button->text(), QString::fromUtf16(row->caption));
    if (!line.isEmpty()) {
        QVERIFY(button->CaptionRect().bottom() < button->RemapRect().top());
        QVERIFY(button->rect().contains(button->RemapRect()));
        const QString shown = button->ShownRemapText();
        QVERIFY(!shown.isEmpty());
        const QFontMetrics metrics(button->RemapFont());
        const QStringList lines = shown.split(QLatin1Char('\n'));
        QVERIFY(lines.size() <= 2);
        for (const QString& text : lines)
            QVERIFY2(metrics.horizontalAdvance(text) <= button->RemapRect().width(), qPrintable(text));
        QVERIFY(int(lines.size()) * metrics.lineSpacing() <= button->RemapRect().height());
        QVERIFY(button->RemapFont().pixelSize() < QFontInfo(button->font()).pixelSize());
    }
}

// A key edited since the last Apply carries the edit mark, drawn in its corner, until the
// main dialog clears the marks; the second line stays as long as the code differs from
// the factory one.
void KeyMapTest::editMarkUntilCleared()
{
    CKeyMap1Page keys;
    keys.show();
    CKeyButton* ctrl = keys.KeyButtonById(1079);
    CKeyButton* thumb = keys.KeyButtonById(1082);
    CKeyButton* esc = keys.KeyButtonById(1021);
    auto marked = [](CKeyButton* button) {
        const QImage image = button->grab().toImage();
        const QPoint corner = [](const QPolygon& t) { return (t[0] + t[1] + t[2]) / 3; }(EditMarkOf(button->size()));
        return QColor(image.pixel(corner)) == kEditMarkColor;
    };
    QVERIFY(!marked(ctrl));

    Answer(&keys, 1079, u"Alt"_qs);
    Answer(&keys, 1082, u"F14"_qs);
    Answer(&keys, 1021);  // closed with Esc: no edit
    for (CKeyButton* button : {ctrl, thumb}) {
        QVERIFY(button->IsEdited());
        QVERIFY(marked(button));
        QVERIFY(button->toolTip().contains(u"適用していない変更"_qs));
    }
    QVERIFY(!esc->IsEdited());
    QVERIFY(!marked(esc));

    // Chosen back: no longer an edit.
    Answer(&keys, 1082, u"変換"_qs);
    QVERIFY(!thumb->IsEdited());
    QVERIFY(thumb->RemapText().isEmpty());

    keys.ClearEditMarks();
    QVERIFY(!ctrl->IsEdited());
    QVERIFY(!marked(ctrl));
    QCOMPARE(ctrl->RemapText(), u"Alt"_qs);
    QCOMPARE(ctrl->toolTip(), u"CTRL → Alt"_qs);
}

void KeyMapTest::keyButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    for (int page : {1, 2}) {
        const auto& rows = page == 1 ? MainBlockRows() : ExtendedBlockRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::addRow("%d/%d %s", page, rows[i].id, qPrintable(QString::fromUtf16(rows[i].caption)))
                << page << static_cast<int>(i);
    }
}

// Each button: caption, identifier, place and size, and what a click offers and edits.
void KeyMapTest::keyButtons()
{
    QFETCH(int, page);
    QFETCH(int, row);
    std::unique_ptr<CKeyMapPageBase> keys;
    if (page == 1)
        keys = std::make_unique<CKeyMap1Page>();
    else
        keys = std::make_unique<CKeyMap2Page>();
    auto* map1 = dynamic_cast<CKeyMap1Page*>(keys.get());
    const ButtonRow& expected = (page == 1 ? MainBlockRows() : ExtendedBlockRows())[static_cast<std::size_t>(row)];

    auto* button = qobject_cast<CKeyButton*>(keys->Control(expected.id));
    QVERIFY(button);
    QCOMPARE(button->text(), QString::fromUtf16(expected.caption));
    QCOMPARE(button->geometry(), keys->Units().Rect(expected.x, expected.y, expected.width, expected.height));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    // The caption fits inside the key as it is drawn, on one line.
    QVERIFY(button->CaptionFlags() & Qt::TextSingleLine);
    const QRect caption = button->CaptionRect();
    QVERIFY2(caption.contains(QFontMetrics(button->CaptionFont()).boundingRect(caption, button->CaptionFlags(), button->text())),
             "caption clipped");

    // Start from a code with no name, so the chooser opens with nothing selected and any
    // pick is a change. The last entry of every list names a real code.
    const bool thumb = expected.edits == kLeftThumb || expected.edits == kRightThumb;
    const auto thumbOutput = [&] { return expected.edits == kLeftThumb ? map1->LeftThumb() : map1->RightThumb(); };
    if (expected.edits == kLeftThumb)
        map1->SetLeftThumb(0x00);
    else if (expected.edits == kRightThumb)
        map1->SetRightThumb(0x00);
    else
        keys->SetSlot(static_cast<std::size_t>(expected.edits), 0x00);
    const auto before = keys->WorkingCopy();

    const QString pick = expected.choices.last();
    const ChooserSeen seen = Answer(keys.get(), expected.id, pick);
    QCOMPARE(seen.opened, 1);
    QCOMPARE(seen.label, QString::fromUtf16(expected.label));
    QCOMPARE(seen.items, expected.choices);
    QCOMPARE(seen.preselected, QString());

    auto after = keys->WorkingCopy();
    if (thumb) {
        QCOMPARE(thumbOutput(), Usage(pick));
        QVERIFY(after == before);  // not even slots 0x67 / 0x68
    } else {
        QCOMPARE(after[static_cast<std::size_t>(expected.edits)], Usage(pick));
        after[static_cast<std::size_t>(expected.edits)] = 0x00;
        QVERIFY(after == before);
    }
    QVERIFY(Usage(pick) != 0x00);
    QVERIFY(keys->ChangeFlag());
}

// The buttons exist in template order, which is the tab order, and nothing else does.
void KeyMapTest::templateOrder()
{
    for (int page : {1, 2}) {
        std::unique_ptr<CKeyMapPageBase> keys;
        if (page == 1)
            keys = std::make_unique<CKeyMap1Page>();
        else
            keys = std::make_unique<CKeyMap2Page>();
        QList<int> ids;
        for (auto* button : keys->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            ids << button->objectName().toInt();
        QList<int> expected;
        for (const ButtonRow& row : page == 1 ? MainBlockRows() : ExtendedBlockRows())
            expected << row.id;
        QCOMPARE(ids, expected);
        QCOMPARE(keys->objectName(), page == 1 ? u"103"_qs : u"104"_qs);
        QCOMPARE(keys->size(), QSize(keys->Units().X(299), keys->Units().Y(150)));
    }
}

void KeyMapTest::mainBlockEdgeCases()
{
    CKeyMap1Page page;
    // Values at construction: 取消 sends ESC, 英字 and CAPS the Caps Lock key.
    QCOMPARE(page.WorkingCopy()[0x72], 0x29);
    QCOMPARE(page.WorkingCopy()[0x6A], 0x39);
    QCOMPARE(page.WorkingCopy()[0x59], 0x73);
    QCOMPARE(page.WorkingCopy()[0x00], 0x00);
    QCOMPARE(page.WorkingCopy()[0x36], kAbsentSlot);

    // "ESC" holding its own code, closed at once: nothing changes.
    ChooserSeen seen = Answer(&page, 1021);
    QCOMPARE(seen.preselected, u"ESC"_qs);
    QCOMPARE(page.WorkingCopy()[0x01], 0x29);
    QVERIFY(!page.ChangeFlag());

    // "CTRL" on the right-hand Ctrl opens on "Ctrl", which names the left-hand one. Esc
    // cancels and keeps the right-hand Ctrl; confirming what the list shows stores 0xE0.
    page.SetSlot(0x52, 0xE4);
    seen = Answer(&page, 1079);
    QCOMPARE(seen.preselected, u"Ctrl"_qs);
    QCOMPARE(page.WorkingCopy()[0x52], 0xE4);
    QVERIFY(!page.ChangeFlag());
    seen = Answer(&page, 1079, u"Ctrl"_qs);
    QCOMPARE(seen.preselected, u"Ctrl"_qs);
    QCOMPARE(page.WorkingCopy()[0x52], 0xE0);
    QVERIFY(page.ChangeFlag());

    // "取消" set to "無し" sends nothing.
    page.SetChangeFlag(false);
    seen = Answer(&page, 1076, u"無し"_qs);
    QCOMPARE(seen.preselected, u"ESC"_qs);
    QCOMPARE(page.WorkingCopy()[0x72], 0x00);
    QVERIFY(page.ChangeFlag());
}

void KeyMapTest::thumbOutputs()
{
    CKeyMap1Page page;
    QCOMPARE(page.RightThumb(), 0x8A);
    QCOMPARE(page.LeftThumb(), 0x8B);
    const auto copy = page.WorkingCopy();

    ChooserSeen seen = Answer(&page, 1082, u"F14"_qs);
    QCOMPARE(seen.preselected, u"変換"_qs);
    QCOMPARE(page.RightThumb(), 0x69);
    QCOMPARE(page.LeftThumb(), 0x8B);
    QVERIFY(page.ChangeFlag());
    QVERIFY(page.WorkingCopy() == copy);

    // A thumb output with no name: nothing selected, and closing keeps it.
    page.SetChangeFlag(false);
    page.SetLeftThumb(0xFF);
    seen = Answer(&page, 1081);
    QCOMPARE(seen.preselected, QString());
    QCOMPARE(page.LeftThumb(), 0xFF);
    QVERIFY(!page.ChangeFlag());
    QVERIFY(page.WorkingCopy() == copy);

    // The same code chosen again is no change.
    seen = Answer(&page, 1082, u"F14"_qs);
    QCOMPARE(seen.preselected, u"F14"_qs);
    QVERIFY(!page.ChangeFlag());
}

void KeyMapTest::extendedBlockEdgeCases()
{
    CKeyMap2Page page;
    QCOMPARE(page.WorkingCopy()[0x36], 0x55);
    QCOMPARE(page.WorkingCopy()[0x3D], 0x67);
    QCOMPARE(page.WorkingCopy()[0x4A], 0xB1);
    QCOMPARE(page.WorkingCopy()[0x73], 0x74);
    QCOMPARE(page.WorkingCopy()[0x7D], 0x46);
    QCOMPARE(page.WorkingCopy()[0x7F], 0xE3);
    QCOMPARE(page.WorkingCopy()[0x82], 0x4A);
    QCOMPARE(page.WorkingCopy()[0x83], 0x4D);

    // "PF15" opens on its own name; "Windows" sends the left Windows key.
    ChooserSeen seen = Answer(&page, 1035, u"Windows"_qs);
    QCOMPARE(seen.preselected, u"F15"_qs);
    QCOMPARE(page.WorkingCopy()[0x76], 0xE3);
    QVERIFY(page.ChangeFlag());

    // Preselection matches the beginning of the name: F1 behind "PF15" opens on "F15".
    page.SetChangeFlag(false);
    page.SetSlot(0x76, 0x3A);
    seen = Answer(&page, 1035, u"F15"_qs);
    QCOMPARE(seen.preselected, u"F15"_qs);
    QCOMPARE(page.WorkingCopy()[0x76], 0x6A);
    QVERIFY(page.ChangeFlag());

    // "実行" set to "無し" sends nothing.
    Answer(&page, 1072, u"無し"_qs);
    QCOMPARE(page.WorkingCopy()[0x73], 0x00);

    // Both "HM" keys send Home, from different slots.
    page.SetSlot(0x4E, 0x00);
    page.SetSlot(0x82, 0x00);
    Answer(&page, 1045, u"Home"_qs);
    QCOMPARE(page.WorkingCopy()[0x4E], 0x4A);
    QCOMPARE(page.WorkingCopy()[0x82], 0x00);
    Answer(&page, 1077, u"Home"_qs);
    QCOMPARE(page.WorkingCopy()[0x82], 0x4A);
}

void KeyMapTest::storeLeavesAbsentSlotsUntouched()
{
    CKeyMap1Page main;
    CKeyMap2Page extended;
    for (CKeyMapPageBase* page : {static_cast<CKeyMapPageBase*>(&main), static_cast<CKeyMapPageBase*>(&extended)}) {
        ConfigImage image;
        image.bytes.fill(0xAA);
        QCOMPARE(page->StoreToImage(&image), &image);
        for (std::size_t d = 0; d < kKeyRemapSize; ++d) {
            const std::uint8_t expected = page->PageShare().test(d) ? page->WorkingCopy()[d] : 0xAA;
            QCOMPARE(image[kKeyRemapOffset + d], expected);
        }
        for (std::size_t i = 0; i < kKeyRemapOffset; ++i)
            QCOMPARE(image[i], 0xAA);

        // Loading takes the share only; no image does nothing either way.
        const auto before = page->WorkingCopy();
        page->LoadFromImage(nullptr);
        QCOMPARE(page->StoreToImage(nullptr), nullptr);
        QVERIFY(page->WorkingCopy() == before);
        ConfigImage loaded;
        for (std::size_t d = 0; d < kKeyRemapSize; ++d)
            loaded[kKeyRemapOffset + d] = static_cast<std::uint8_t>(d);
        page->LoadFromImage(&loaded);
        for (std::size_t d = 0; d < kKeyRemapSize; ++d)
            QCOMPARE(page->WorkingCopy()[d], page->PageShare().test(d) ? static_cast<std::uint8_t>(d) : kAbsentSlot);
    }
    // Image byte 434 (slot 0x36) belongs to the extended page only.
    QVERIFY(!main.PageShare().test(0x36));
    QVERIFY(extended.PageShare().test(0x36));
}

void KeyMapTest::keyboardTypeEnabling_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("tenKey");      // PF13..PF20 and the ten-key pad
    QTest::addColumn<bool>("leftColumn");  // SYS, EX1, EX2, SCL, HM, END
    QTest::newRow("0 テンキー無し") << 0 << false << false;
    QTest::newRow("1 拡張キー無し") << 1 << true << false;
    QTest::newRow("2 フルキーボード") << 2 << true << true;
    QTest::newRow("5 like 0") << 5 << false << false;
    QTest::newRow("255") << 255 << false << false;
}

void KeyMapTest::keyboardTypeEnabling()
{
    QFETCH(int, type);
    QFETCH(bool, tenKey);
    QFETCH(bool, leftColumn);
    CKeyMap2Page page;
    const auto copy = page.WorkingCopy();
    page.ApplyKeyboardType(static_cast<std::uint8_t>(type));
    for (const ButtonRow& row : ExtendedBlockRows()) {
        bool expected = true;
        if ((row.id >= 1033 && row.id <= 1040) || (row.id >= 1050 && row.id <= 1067))
            expected = tenKey;
        else if (row.id >= 1073 && row.id <= 1078)
            expected = leftColumn;
        QVERIFY2(page.Control(row.id)->isEnabled() == expected, qPrintable(QString::number(row.id)));
    }
    // Back to the full keyboard: every key again, and the working copy untouched.
    page.ApplyKeyboardType(2);
    for (const ButtonRow& row : ExtendedBlockRows())
        QVERIFY(page.Control(row.id)->isEnabled());
    QVERIFY(page.WorkingCopy() == copy);
}

// Only the main key block page owns CTRL, SHIFT, ALT and 英字; the two shares still cover
// every slot, and a later store of the extended page keeps the main page's edits.
void KeyMapTest::sharesAreFixedAndDisjointWhereEdited()
{
    CKeyMap1Page main;
    CKeyMap2Page extended;
    QCOMPARE(main.PageShare().count(), 72u);
    QCOMPARE(extended.PageShare().count(), 65u);
    QVERIFY((main.PageShare() | extended.PageShare()).all());
    for (std::size_t d : {0x52u, 0x53u, 0x5Cu, 0x6Au}) {
        QVERIFY(main.PageShare().test(d));
        QVERIFY(!extended.PageShare().test(d));
        QCOMPARE(extended.WorkingCopy()[d], kAbsentSlot);
    }

    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    main.LoadFromImage(&image);
    extended.LoadFromImage(&image);
    Answer(&main, 1079, u"Alt"_qs);           // CTRL -> Alt
    Answer(&main, 1080, u"Ctrl"_qs);          // ALT -> Ctrl
    Answer(&main, 1074, u"Tab"_qs);           // 英字 -> Tab
    Answer(&extended, 1035, u"Windows"_qs);   // PF15 -> Windows
    main.StoreToImage(&image);
    extended.StoreToImage(&image);
    QCOMPARE(image[kKeyRemapOffset + 0x52], 0xE2);
    QCOMPARE(image[kKeyRemapOffset + 0x5C], 0xE0);
    QCOMPARE(image[kKeyRemapOffset + 0x6A], 0x2B);
    QCOMPARE(image[kKeyRemapOffset + 0x76], 0xE3);
}

// A converter byte 0xF0 is a code like any other: the slot stays in the share, shows
// nothing selected, and is loaded again on the next attach.
void KeyMapTest::converterF0IsAnOrdinaryCode()
{
    CKeyMap1Page main;
    CKeyMap2Page extended;
    const auto mainShare = main.PageShare();
    const auto extendedShare = extended.PageShare();
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    image[kKeyRemapOffset + 0x11] = 0xF0;
    image[kKeyRemapOffset + 0x36] = 0xF0;
    main.LoadFromImage(&image);
    extended.LoadFromImage(&image);
    QCOMPARE(main.WorkingCopy()[0x11], 0xF0);
    QCOMPARE(extended.WorkingCopy()[0x36], 0xF0);
    QVERIFY(main.PageShare() == mainShare);
    QVERIFY(extended.PageShare() == extendedShare);

    ChooserSeen seen = Answer(&main, 1037);
    QCOMPARE(seen.preselected, QString());
    QCOMPARE(main.WorkingCopy()[0x11], 0xF0);

    image[kKeyRemapOffset + 0x11] = 0x14;
    image[kKeyRemapOffset + 0x36] = 0x55;
    main.LoadFromImage(&image);
    extended.LoadFromImage(&image);
    QCOMPARE(main.WorkingCopy()[0x11], 0x14);
    QCOMPARE(extended.WorkingCopy()[0x36], 0x55);

    // A 0xF0 loaded is also stored back as it is.
    ConfigImage out;
    extended.SetSlot(0x36, 0xF0);
    extended.StoreToImage(&out);
    QCOMPARE(out[kKeyRemapOffset + 0x36], 0xF0);
}

// A chooser closed with nothing selected keeps the code it could not show; "無し" still
// gives 0x00.
void KeyMapTest::emptyAnswerKeepsTheCode()
{
    CKeyMap1Page page;
    page.SetSlot(0x11, 0x04);  // "Q" sending A: the list has no "A"
    ChooserSeen seen = Answer(&page, 1037);
    QCOMPARE(seen.preselected, QString());
    QCOMPARE(page.WorkingCopy()[0x11], 0x04);
    QVERIFY(!page.ChangeFlag());
    Answer(&page, 1037, u"Q"_qs);
    QCOMPARE(page.WorkingCopy()[0x11], 0x14);
    QVERIFY(page.ChangeFlag());

    CKeyMap2Page extended;
    extended.SetSlot(0x73, 0x99);  // "実行" with a code that has no name
    seen = Answer(&extended, 1072);
    QCOMPARE(seen.preselected, QString());
    QCOMPARE(extended.WorkingCopy()[0x73], 0x99);
    QVERIFY(!extended.ChangeFlag());
    Answer(&extended, 1072, u"無し"_qs);
    QCOMPARE(extended.WorkingCopy()[0x73], 0x00);
    QVERIFY(extended.ChangeFlag());
}

// The pages hold no copy of the configuration: what the session holds is on them, and an
// edit on one page is the session's, and so every view's, at once.
void KeyMapTest::pagesAreViewsOfTheSession()
{
    namespace FS = FunctionSettings;
    ConverterConfig held = ConverterConfig::Factory();
    held.image[kKeyRemapOffset + 0x52] = 0xE2;   // CTRL sends Alt
    FS::At(held.record, FS::kRightThumb) = 0x69;  // the right thumb key F14
    FS::At(held.record, FS::kJudgementTime) = 120;
    held.image[kThumbMapOffset[1] + 0x33] = 101;  // left thumb + ";" gives ヶ
    EditSession session;
    session.AttachConverter("V", held);
    CFunctionPage function(nullptr, &session);
    CKeyMap1Page keys(nullptr, CPageDialog::Build::Now, &session);
    COyaMapPage kana(1, nullptr, CPageDialog::Build::Now, &session);
    QCOMPARE(function.findChild<QLineEdit*>(u"1017"_qs)->text(), u"120"_qs);
    QCOMPARE(keys.KeyButtonById(1079)->RemapText(), u"Alt"_qs);
    QCOMPARE(keys.KeyButtonById(1082)->RemapText(), u"F14"_qs);
    QCOMPARE(kana.KeyButton(1059)->text(), u"ヶ"_qs);
    QVERIFY(!keys.KeyButtonById(1079)->IsEdited() && !kana.KeyButton(1059)->m_bEdited);

    Answer(&keys, 1079, u"Ctrl"_qs);
    QCOMPARE(session.Current().image[kKeyRemapOffset + 0x52], 0xE0);
    QVERIFY(session.Touched(EditPart::KeyMap1) && keys.ChangeFlag());
    QVERIFY(!session.Touched(EditPart::KeyMap2) && !function.ChangeFlag() && !kana.ChangeFlag());
    // A second view of the same session shows the edit, marked, without being told.
    CKeyMap1Page other(nullptr, CPageDialog::Build::Now, &session);
    QCOMPARE(other.CodeOfKey(1079), 0xE0);
    QVERIFY(other.KeyButtonById(1079)->IsEdited());
    QVERIFY(other.ChangeFlag());
    // The session changed from outside: a view shows it when asked to.
    session.Execute(edit::BackToBase{});
    keys.ShowSession();
    QCOMPARE(keys.KeyButtonById(1079)->RemapText(), u"Alt"_qs);
    QVERIFY(!keys.KeyButtonById(1079)->IsEdited() && !keys.ChangeFlag());
}

void KeyMapTest::enterAndEscDoNothing()
{
    QWidget top;
    CKeyMap1Page page(&top);
    top.resize(page.size());
    page.show();
    top.show();
    int opened = 0;
    ModalSeam::SetHook([&](QDialog& dialog) {
        ++opened;
        dialog.reject();
    });
    QWidget* key = page.Control(1037);
    const auto copy = page.WorkingCopy();
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(key, k);
    ModalSeam::SetHook({});
    QCOMPARE(opened, 0);
    QVERIFY(page.isVisible());
    QVERIFY(page.WorkingCopy() == copy);
    QVERIFY(!page.ChangeFlag());
}

// Only the buttons that the walk from 1021 reaches are remembered: 1021..1046 on the main
// key block page, all of 1021..1080 on the extended one.
void KeyMapTest::focusMemory()
{
    QWidget top;
    CKeyMap1Page main(&top);
    CKeyMap2Page extended(&top);
    main.show();
    extended.show();
    top.show();
    QApplication::setActiveWindow(&top);
    QVERIFY(QTest::qWaitForWindowActive(&top));

    main.Control(1037)->setFocus();
    QCOMPARE(main.RememberedControl(), 1037);
    main.Control(1050)->setFocus();  // "A": beyond the walk
    QCOMPARE(main.RememberedControl(), 1037);
    main.Control(1081)->setFocus();
    QCOMPARE(main.RememberedControl(), 1037);

    extended.Control(1080)->setFocus();
    QCOMPARE(extended.RememberedControl(), 1080);
    extended.Control(1067)->setFocus();
    QCOMPARE(extended.RememberedControl(), 1067);
    QCOMPARE(main.RememberedControl(), 1037);
}

// The main dialog's tab switch gives the focus back to the remembered key: "Q" after a trip
// to another tab, even when "A", beyond the walk, had the focus last.
void KeyMapTest::focusReturnsAfterTabSwitch()
{
    CNubrelDlg dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTabWidget& tabs = dlg.TabControl();
    CKeyMap1Page& page = dlg.KeyMap1Page();
    tabs.setCurrentIndex(1);
    page.Control(1037)->setFocus();
    tabs.setCurrentIndex(0);
    QVERIFY(!page.Control(1037)->hasFocus());
    tabs.setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), page.Control(1037));

    page.Control(1050)->setFocus();
    tabs.setCurrentIndex(2);
    tabs.setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), page.Control(1037));
}

// Pictures of both pages for a look by eye, when NUBREL_SHOTS names a folder.
void KeyMapTest::screenshots()
{
    const QString folder = qEnvironmentVariable("NUBREL_SHOTS");
    if (folder.isEmpty())
        QSKIP("NUBREL_SHOTS not set");
    QDir().mkpath(folder);
    CKeyMap1Page main;
    CKeyMap2Page extended;
    extended.ApplyKeyboardType(1);
    QVERIFY(main.grab().save(folder + u"/keymap1.png"_qs));
    QVERIFY(extended.grab().save(folder + u"/keymap2.png"_qs));
}

QTEST_MAIN(KeyMapTest)
#include "keymap_test.moc"
