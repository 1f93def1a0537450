// SPDX-License-Identifier: GPL-2.0-or-later
// The three kana map pages on their own: every key of every page against its template row
// and list, the chooser each key opens and what it stores and shows, the image copies, and
// the plain buttons, Enter, Esc and the remembered key.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "model/ConfigImage.h"
#include "model/KeyTable.h"
#include "pages/CCButton.h"
#include "pages/DialogUnits.h"
#include "pages/KeyModifyDlg.h"
#include "pages/OyaMapPage.h"
#include "pages/PageDialog.h"
#include "support/ModalRecorder.h"

namespace {

const QColor kLeft{255, 242, 204};
const QColor kRight{204, 255, 255};
const QColor kGreyFrame{191, 191, 191};
const QColor kRedFrame{222, 28, 36};
const char16_t* const kTabTexts[] = {u"親指シフト無し", u"親指シフト左", u"親指シフト右"};

// A key of template 132: its slot, hand, and per page the kana codes of its list in order
// and whether its frame is red.
struct KeyRow {
    int id;
    int x, y;
    std::uint8_t slot;
    bool right;
    std::array<std::vector<int>, 3> codes;
    std::array<bool, 3> red;
};

const std::vector<KeyRow>& Rows()
{
    constexpr bool L = false, R = true;
    static const std::vector<KeyRow> rows{
        {1022, 23, 17, 0x1E, L, {{{2}, {129}, {129}}}, {}},
        {1023, 42, 17, 0x1F, L, {{{2}, {144}, {144}}}, {}},
        {1024, 62, 17, 0x20, L, {{{2}, {130}, {130}}}, {}},
        {1025, 82, 17, 0x21, L, {{{2}, {112}, {112}}}, {}},
        {1026, 102, 17, 0x22, L, {{{2}, {113}, {113}}}, {}},
        {1027, 121, 17, 0x23, R, {{{2}, {146}, {146}}}, {}},
        {1028, 141, 17, 0x24, R, {{{2}, {147}, {147}}}, {}},
        {1029, 161, 17, 0x25, R, {{{2}, {131}, {131}}}, {}},
        {1030, 181, 17, 0x26, R, {{{2}, {132}, {132}}}, {}},
        {1031, 200, 17, 0x27, R, {{{2}, {1}, {1}}}, {}},
        {1032, 220, 17, 0x2D, R, {{{145}, {1}, {1}}}, {}},
        {1033, 239, 17, 0x2E, R, {{{133}, {117}, {117}}}, {}},
        {1037, 32, 41, 0x14, L, {{{115}, {82}, {1, 103}}}, {false, false, true}},
        {1038, 52, 41, 0x1A, L, {{{16}, {7}, {57}}}, {}},
        {1039, 71, 41, 0x08, L, {{{26}, {50}, {67}}}, {}},
        {1040, 91, 41, 0x15, L, {{{20}, {97}, {61}}}, {}},
        {1041, 111, 41, 0x17, L, {{{21}, {52}, {62}}}, {}},
        {1042, 131, 41, 0x1C, R, {{{49}, {77}, {48}}}, {}},
        {1043, 150, 41, 0x18, R, {{{27}, {68}, {32}}}, {}},
        {1044, 170, 41, 0x0C, R, {{{18}, {59}, {51}}}, {}},
        {1045, 190, 41, 0x12, R, {{{28}, {69}, {41}}}, {}},
        {1046, 210, 41, 0x13, R, {{{148}, {78}, {85}}}, {}},
        {1060, 229, 41, 0x34, R, {{{114}, {1, 100}, {1}}}, {false, true, false}},
        {1048, 249, 41, 0x30, R, {{{1}, {1}, {1}}}, {}},
        {1050, 37, 65, 0x04, L, {{{6}, {55}, {87}}}, {}},
        {1051, 57, 65, 0x16, L, {{{22}, {4}, {63}}}, {}},
        {1052, 77, 65, 0x07, L, {{{29}, {31}, {70}}}, {}},
        {1053, 97, 65, 0x09, L, {{{19}, {98}, {60}}}, {}},
        {1054, 116, 65, 0x0A, L, {{{24}, {45}, {65}}}, {}},
        {1055, 136, 65, 0x0B, R, {{{36}, {72}, {42}}}, {}},
        {1056, 155, 65, 0x0D, R, {{{30}, {71}, {8}}}, {}},
        {1057, 175, 65, 0x0E, R, {{{17}, {58}, {35}}}, {}},
        {1058, 195, 65, 0x0F, R, {{{5}, {81}, {99}}}, {}},
        {1059, 215, 65, 0x33, R, {{{56}, {1, 101}, {96}}}, {false, true, false}},
        {1062, 47, 89, 0x1D, L, {{{149}, {84}, {1, 104}}}, {false, false, true}},
        {1063, 67, 89, 0x1B, L, {{{37}, {118}, {73}}}, {}},
        {1064, 87, 89, 0x06, L, {{{23}, {53}, {64}}}, {}},
        {1065, 107, 89, 0x19, L, {{{38}, {46}, {74}}}, {}},
        {1066, 126, 89, 0x05, L, {{{39}, {83}, {75}}}, {}},
        {1067, 146, 89, 0x11, R, {{{44}, {79}, {33}}}, {}},
        {1068, 166, 89, 0x10, R, {{{25}, {66}, {47}}}, {}},
        {1069, 186, 89, 0x36, R, {{{34}, {80}, {43}}}, {}},
        {1070, 205, 89, 0x37, R, {{{40}, {76}, {54}}}, {}},
        {1071, 225, 89, 0x38, R, {{{116}, {1, 102}, {86}}}, {false, true, false}},
        {1072, 245, 89, 0x39, R, {{{1}, {1}, {1}}}, {}},
    };
    return rows;
}

// What one chooser showed when it opened.
struct Seen {
    bool opened = false;
    QString label;
    QStringList items;
    QString preselected;  // empty: nothing selected
};

// Clicks a key; the chooser is read when it opens and then ended by `act` (by default it
// is closed with Esc, which cancels it: no answer). Any other dialog is rejected.
Seen Click(ModalRecorder& modals, COyaMapPage& page, int id, std::function<void(CKeyModifyDlg&)> act = {})
{
    Seen seen;
    modals.OnOtherDialog([&](QDialog& dialog) {
        auto* chooser = qobject_cast<CKeyModifyDlg*>(&dialog);
        if (!chooser) {
            dialog.reject();
            return;
        }
        seen.opened = true;
        seen.label = qobject_cast<QLabel*>(FindControl(chooser, 1001))->text();
        for (int i = 0; i < chooser->Choices()->count(); ++i)
            seen.items << chooser->Choices()->itemText(i);
        if (chooser->Choices()->currentIndex() >= 0)
            seen.preselected = chooser->Choices()->currentText();
        if (act)
            act(*chooser);
        else
            QTest::keyClick(chooser, Qt::Key_Escape);
    });
    if (auto* button = qobject_cast<QPushButton*>(page.Control(id)))
        button->click();
    modals.OnOtherDialog({});
    return seen;
}

// Picks the entry with this text and confirms with OK.
std::function<void(CKeyModifyDlg&)> Pick(const QString& glyph)
{
    return [glyph](CKeyModifyDlg& chooser) {
        chooser.Choices()->setCurrentIndex(chooser.Choices()->findText(glyph));
        qobject_cast<QPushButton*>(FindControl(&chooser, 1))->click();
    };
}

// Confirms with OK whatever the list shows.
void Confirm(CKeyModifyDlg& chooser) { qobject_cast<QPushButton*>(FindControl(&chooser, 1))->click(); }

QString Face(const COyaMapPage& page, int id) { return page.KeyButton(id)->text(); }

// The default image with one byte of the page's map replaced.
ConfigImage ImageWith(int index, std::uint8_t slot, std::uint8_t kana)
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    image[kThumbMapOffset[static_cast<std::size_t>(index)] + slot] = kana;
    return image;
}

}  // namespace

class OyaMapPageTest : public QObject {
    Q_OBJECT

    // Answers every modal dialog, so that no test waits in a modal loop: a chooser that a
    // test does not answer itself is rejected.
    std::unique_ptr<ModalRecorder> m_modals;

    Seen Click(COyaMapPage& page, int id, std::function<void(CKeyModifyDlg&)> act = {})
    {
        return ::Click(*m_modals, page, id, std::move(act));
    }

private slots:
    void init() { m_modals = std::make_unique<ModalRecorder>(); }
    void cleanup()
    {
        // The page itself never shows a message box.
        QVERIFY(m_modals->Boxes().empty());
        m_modals.reset();
    }

    // Every key on every page: place, hand colour, frame colour, default face, the list its
    // chooser offers in order, the preselected entry and the label; closing the chooser at
    // once changes nothing.
    void everyKeyOnEveryPage()
    {
        const CKeyTable table;
        for (int index = 0; index < 3; ++index) {
            COyaMapPage page(index);
            QCOMPARE(page.WorkingCopy(), g_defaultThumbMaps[static_cast<std::size_t>(index)]);
            for (const KeyRow& row : Rows()) {
                const auto i = static_cast<std::size_t>(index);
                const QString where = QStringLiteral("page %1 key %2").arg(index).arg(row.id);
                auto* key = qobject_cast<CCButton*>(page.Control(row.id));
                QVERIFY2(key, qPrintable(where));
                QVERIFY2(key->geometry() == page.Units().Rect(row.x, row.y, 17, 22), qPrintable(where));
                QVERIFY2(key->m_clrFace == (row.right ? kRight : kLeft), qPrintable(where));
                QVERIFY2(key->m_clrFrame == (row.red[i] ? kRedFrame : kGreyFrame), qPrintable(where));
                QVERIFY2(key->isEnabled(), qPrintable(where));

                const Seen seen = Click(page, row.id);
                QVERIFY2(seen.opened, qPrintable(where));
                QVERIFY2(seen.label.startsWith(QString::fromUtf16(kTabTexts[index]) + u" \u2014 "_qs),
                         qPrintable(where + seen.label));
                std::vector<int> codes;
                for (const QString& item : seen.items)
                    codes.push_back(table.KanaFromGlyph(item.toStdU16String()));
                QVERIFY2(codes == row.codes[i], qPrintable(where));
                // Each list starts with the default map's kana, which the chooser preselects.
                QVERIFY2(!seen.preselected.isEmpty() && seen.preselected == seen.items.front(), qPrintable(where));
                if (index == 0 && row.slot >= 0x1E && row.slot <= 0x27) {
                    // A digit preselects its own full-width glyph, not the "１" of kana code 2.
                    const QChar digit = QChar(u'０' + (row.slot - 0x1E + 1) % 10);
                    QCOMPARE(seen.preselected, QString(digit));
                }
                // Default faces: the digits' key names, nothing for "無し", else the glyph.
                const int first = row.codes[i].front();
                const QString face = first == 2   ? QString::fromStdU16String(table.NameFromUsage(row.slot))
                                     : first == 1 ? QString()
                                                  : seen.items.front();
                QVERIFY2(Face(page, row.id) == face, qPrintable(where));
            }
            QVERIFY(!page.ChangeFlag());
            QCOMPARE(page.WorkingCopy(), g_defaultThumbMaps[static_cast<std::size_t>(index)]);
        }
    }

    void plainButtons()
    {
        for (int index = 0; index < 3; ++index) {
            COyaMapPage page(index);
            const struct {
                int id;
                const char16_t* caption;
                int x, y, width;
                bool enabled;
            } buttons[] = {{1077, u"SHIFT", 3, 89, 42, false},
                           {1078, u"SHIFT", 264, 89, 32, false},
                           {1081, u"親指左", 90, 113, 44, index == 1},
                           {1082, u"親指右", 136, 113, 44, index == 2}};
            for (const auto& b : buttons) {
                auto* button = qobject_cast<QPushButton*>(page.Control(b.id));
                QVERIFY(button);
                QVERIFY(!qobject_cast<CCButton*>(button));
                QCOMPARE(button->text(), QString::fromUtf16(b.caption));
                QCOMPARE(button->geometry(), page.Units().Rect(b.x, b.y, b.width, 22));
                QCOMPARE(button->isEnabled(), b.enabled);
                // An enabled thumb key opens nothing and changes nothing.
                if (b.enabled)
                    QVERIFY(!Click(page, b.id).opened);
            }
            QVERIFY(!page.ChangeFlag());
            QCOMPARE(page.WorkingCopy(), g_defaultThumbMaps[static_cast<std::size_t>(index)]);
        }
    }

    void confirmingTheSameKanaLeavesTheFlagClear()
    {
        COyaMapPage page(0);
        const Seen seen = Click(page, 1050, Confirm);  // "A", holding 6
        QCOMPARE(seen.items, QStringList{u"う"_qs});
        QCOMPARE(page.WorkingCopy()[0x04], 6);
        QVERIFY(!page.ChangeFlag());
    }

    void secondKanaOnTheLeftThumbPage()
    {
        COyaMapPage page(1);
        const Seen seen = Click(page, 1059, Pick(u"ヶ"_qs));  // ";", holding 1
        QCOMPARE(seen.items, (QStringList{u"無し"_qs, u"ヶ"_qs}));
        QCOMPARE(seen.preselected, u"無し"_qs);
        QCOMPARE(page.WorkingCopy()[0x33], 101);
        QVERIFY(page.ChangeFlag());
        QCOMPARE(Face(page, 1059), u"ヶ"_qs);
    }

    void rareKanaLoadedOnTheRightThumbPage()
    {
        COyaMapPage page(2);
        const ConfigImage image = ImageWith(2, 0x14, 103);
        page.LoadFromImage(&image);
        QCOMPARE(Face(page, 1037), u"ゐ"_qs);
        QVERIFY(!page.ChangeFlag());
        QCOMPARE(Click(page, 1037).preselected, u"ゐ"_qs);
        QCOMPARE(page.WorkingCopy()[0x14], 103);
        QVERIFY(!page.ChangeFlag());
    }

    void digitKeyStoresItsOwnCharacter()
    {
        COyaMapPage page(0);
        const ConfigImage image = ImageWith(0, 0x22, 113);  // "5" holding "」"
        page.LoadFromImage(&image);
        QCOMPARE(Face(page, 1026), u"」"_qs);
        const Seen seen = Click(page, 1026, Confirm);
        QCOMPARE(seen.preselected, u"５"_qs);
        QCOMPARE(page.WorkingCopy()[0x22], 2);
        QVERIFY(page.ChangeFlag());
        QCOMPARE(Face(page, 1026), u"5"_qs);
    }

    // The chooser names the map and the key it edits.
    void chooserLabelNamesMapAndKey()
    {
        const struct {
            int index;
            int id;
            const char16_t* label;
        } cases[] = {{0, 1037, u"親指シフト無し — Q"},
                     {0, 1022, u"親指シフト無し — 1"},
                     {1, 1059, u"親指シフト左 — ;"},
                     {2, 1072, u"親指シフト右 — _"}};
        for (const auto& c : cases) {
            COyaMapPage page(c.index);
            QCOMPARE(Click(page, c.id).label, QString::fromUtf16(c.label));
        }
    }

    // Esc and the close box cancel the chooser, even after another kana was highlighted:
    // slot, face and change flag stay as they were.
    void cancelAfterAPickChangesNothing()
    {
        const std::function<void(CKeyModifyDlg&)> closes[] = {
            [](CKeyModifyDlg& d) {
                d.Choices()->setCurrentIndex(1);
                QTest::keyClick(&d, Qt::Key_Escape);
            },
            [](CKeyModifyDlg& d) {
                d.Choices()->setCurrentIndex(1);
                d.close();
            },
        };
        for (const auto& close : closes) {
            COyaMapPage page(1);
            const Seen seen = Click(page, 1059, close);  // ";" offers "無し" and "ヶ"
            QCOMPARE(seen.items.size(), 2);
            QCOMPARE(page.WorkingCopy()[0x33], 1);
            QCOMPARE(Face(page, 1059), QString());
            QVERIFY(!page.ChangeFlag());
        }
    }

    // Red frames explain themselves in a tooltip and in the legend above the keys, which
    // lies clear of every key; an edited key is marked until the marks are cleared.
    void legendTooltipsAndEditMarks()
    {
        for (int index = 0; index < 3; ++index) {
            COyaMapPage page(index);
            QWidget* legend = page.Legend();
            QVERIFY(legend && !legend->isHidden());
            QVERIFY(page.rect().contains(legend->geometry()));
            for (QPushButton* button : page.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(!legend->geometry().intersects(button->geometry()), qPrintable(button->objectName()));
            for (const KeyRow& row : Rows()) {
                const QString tip = page.KeyButton(row.id)->toolTip();
                if (row.red[static_cast<std::size_t>(index)]) {
                    const CKeyTable table;
                    const QString second = QString::fromStdU16String(table.GlyphFromKana(
                        static_cast<std::uint8_t>(row.codes[static_cast<std::size_t>(index)][1])));
                    QCOMPARE(tip, u"赤枠: 「無し」のほかに「%1」も選べます。"_qs.arg(second));
                } else {
                    // A key with one kana to choose says that it cannot be changed.
                    const bool fixed = row.codes[static_cast<std::size_t>(index)].size() == 1;
                    QCOMPARE(tip, fixed ? CKeyModifyDlg::kFixedKeyText : QString());
                }
            }
        }

        COyaMapPage page(1);
        CCButton* semicolon = page.KeyButton(1059);
        CCButton* a = page.KeyButton(1050);
        Click(page, 1059, Pick(u"ヶ"_qs));
        Click(page, 1050, Confirm);  // confirmed unchanged: no edit
        QVERIFY(semicolon->m_bEdited);
        QVERIFY(semicolon->toolTip().endsWith(u"適用していない変更があります。"_qs));
        QVERIFY(!a->m_bEdited);
        // The mark is drawn in the key's corner, over its face.
        const QImage image = semicolon->grab().toImage();
        const QPoint corner = [](const QPolygon& t) { return (t[0] + t[1] + t[2]) / 3; }(EditMarkOf(semicolon->size()));
        QCOMPARE(QColor(image.pixel(corner)), kEditMarkColor);

        page.ClearEditMarks();
        QVERIFY(!semicolon->m_bEdited);
        QCOMPARE(Face(page, 1059), u"ヶ"_qs);
        Click(page, 1059, Pick(u"無し"_qs));
        QVERIFY(semicolon->m_bEdited);
    }

    void kanaOutsideTheList()
    {
        COyaMapPage page(0);
        const ConfigImage image = ImageWith(0, 0x04, 55);  // "A" holding "を"
        page.LoadFromImage(&image);
        QCOMPARE(Face(page, 1050), u"を"_qs);

        // Closed without a pick: the key keeps its kana, its face and the clear flag.
        for (auto close : {std::function<void(CKeyModifyDlg&)>(Confirm),
                           std::function<void(CKeyModifyDlg&)>([](CKeyModifyDlg& d) { d.reject(); })}) {
            const Seen seen = Click(page, 1050, close);
            QCOMPARE(seen.preselected, QString());
            QCOMPARE(page.WorkingCopy()[0x04], 55);
            QCOMPARE(Face(page, 1050), u"を"_qs);
            QVERIFY(!page.ChangeFlag());
        }
        QVERIFY(!page.ChooseKana(0x04, nullptr, QString()));
        QCOMPARE(page.WorkingCopy()[0x04], 55);

        Click(page, 1050, Pick(u"う"_qs));
        QCOMPARE(page.WorkingCopy()[0x04], 6);
        QVERIFY(page.ChangeFlag());
        QCOMPARE(Face(page, 1050), u"う"_qs);
    }

    void faceTextRule()
    {
        COyaMapPage page(1);
        struct {
            std::uint8_t slot;
            std::uint8_t kana;
            int id;
            QString face;
        } cases[] = {
            {0x39, 2, 1072, u"英数 / Caps Lock"_qs},  // own character: the PC key name
            {0x1E, 2, 1022, u"1"_qs},
            {0x04, 0, 1050, QString()},
            {0x04, 1, 1050, QString()},
            {0x04, 104, 1050, u"ゑ"_qs},
            {0x04, 3, 1050, QString()},  // no kana row
            {0x04, 0xF0, 1050, QString()},
        };
        for (const auto& c : cases) {
            const ConfigImage image = ImageWith(1, c.slot, c.kana);
            page.LoadFromImage(&image);
            QCOMPARE(Face(page, c.id), c.face);
        }
    }

    // All 58 bytes travel both ways unchanged, the 13 without a key among them; nothing
    // outside the page's map is read or written.
    void imageCopies()
    {
        for (int index = 0; index < 3; ++index) {
            COyaMapPage page(index);
            ConfigImage in;
            for (std::size_t b = 0; b < kImageSize; ++b)
                in[b] = static_cast<std::uint8_t>(b * 7 + 3);
            in[kThumbMapOffset[static_cast<std::size_t>(index)] + 0x31] = 0xF0;
            page.SetChangeFlag(true);
            page.LoadFromImage(&in);
            QVERIFY(page.ChangeFlag());  // loading leaves the flag alone
            const std::size_t offset = kThumbMapOffset[static_cast<std::size_t>(index)];
            for (std::size_t n = 0; n < kThumbMapSize; ++n)
                QCOMPARE(page.WorkingCopy()[n], in[offset + n]);

            ConfigImage out;
            out.bytes.fill(0xEE);
            page.StoreToImage(&out);
            for (std::size_t b = 0; b < kImageSize; ++b) {
                const bool inMap = b >= offset && b < offset + kThumbMapSize;
                QCOMPARE(out[b], inMap ? in[b] : std::uint8_t{0xEE});
            }
            // The same image stored back is unchanged.
            ConfigImage again = in;
            page.StoreToImage(&again);
            QVERIFY(again == in);

            const auto before = page.WorkingCopy();
            page.LoadFromImage(nullptr);
            QCOMPARE(page.WorkingCopy(), before);
            page.StoreToImage(nullptr);
        }
    }

    // Enter and Esc on a key neither open the chooser nor reach the dialog around the page;
    // only the digit row (1022..1033) becomes the remembered key.
    void enterEscAndRememberedKey()
    {
        QDialog host;
        auto* page = new COyaMapPage(1, &host);
        auto* hostDefault = new QPushButton(QStringLiteral("default"), &host);
        hostDefault->setDefault(true);
        int hostDefaultClicks = 0;
        connect(hostDefault, &QPushButton::clicked, [&] { ++hostDefaultClicks; });
        host.resize(page->size());
        page->show();
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        int choosers = 0;
        m_modals->OnOtherDialog([&](QDialog& d) {
            ++choosers;
            d.reject();
        });

        QCOMPARE(page->RememberedControl(), 0);
        page->Control(1029)->setFocus();
        QCOMPARE(page->RememberedControl(), 1029);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(page->Control(1029), key);
            QVERIFY(host.isVisible());
            QVERIFY(page->isVisible());
        }
        QCOMPARE(choosers, 0);
        QCOMPARE(hostDefaultClicks, 0);
        QVERIFY(!page->ChangeFlag());

        const struct {
            int focus;
            int remembered;
        } steps[] = {{1033, 1033}, {1037, 1033}, {1022, 1022}, {1050, 1022}, {1072, 1022}, {1081, 1022}};
        for (const auto& step : steps) {
            page->Control(step.focus)->setFocus();
            QCOMPARE(page->RememberedControl(), step.remembered);
        }
    }

    // The template's control order, which is the tab order: the digit, Q and A rows, the
    // left "SHIFT", the Z row, the right "SHIFT", the two thumb keys.
    void templateOrder()
    {
        COyaMapPage page(0);
        QStringList ids;
        // The legend is no control of the template: it takes no focus.
        QCOMPARE(page.Legend()->focusPolicy(), Qt::NoFocus);
        for (QWidget* control : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control != page.Legend())
                ids << control->objectName();
        QStringList expected;
        auto range = [&](int first, int last) {
            for (int id = first; id <= last; ++id)
                expected << QString::number(id);
        };
        range(1022, 1033);
        range(1037, 1046);
        range(1060, 1060);
        range(1048, 1048);
        range(1050, 1059);
        range(1077, 1077);
        range(1062, 1072);
        range(1078, 1078);
        range(1081, 1082);
        QCOMPARE(ids, expected);
    }
};

QTEST_MAIN(OyaMapPageTest)
#include "oyamap_test.moc"
