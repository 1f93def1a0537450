// SPDX-License-Identifier: GPL-2.0-or-later
// A key's context menu on the key and kana pages of the main dialog attached to an emulated
// converter: one key or the whole page back to the factory values, as one undo step that
// leaves the other pages alone, and the items disabled when there is nothing to put back.
#include <QAction>
#include <QContextMenuEvent>
#include <QtTest>

#include "support/AttachedDialog.h"
#include "support/MenuAnswer.h"

namespace {

constexpr int kMainTab = 1, kExtendedTab = 2, kLeftKanaTab = 4;
const QString& kKeyItem = CPageDialog::kKeyFactoryText;
const QString& kPageItem = CPageDialog::kPageFactoryText;

// Each letter of the edits made first: C CTRL -> Alt, T right thumb -> F14, K left thumb
// ";" -> ヶ, P PF15 -> End.
void MakeEdits(AttachedDialog& session, const QString& edits)
{
    for (const QChar c : edits)
        session.Edit(c);
}

}  // namespace

class KeyFactoryTest : public QObject {
    Q_OBJECT
private slots:
    void menu_data();
    void menu();
};

void KeyFactoryTest::menu_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("how");  // "click" right click, "menu" the menu key, "shiftF10"
    QTest::addColumn<QString>("choose");
    QTest::addColumn<bool>("keyEnabled");
    QTest::addColumn<bool>("pageEnabled");
    QTest::addColumn<QString>("step");  // the undo step's name, when the item ran

    QTest::newRow("key on a key page") << "CTKP" << kMainTab << 1079 << "click" << kKeyItem << true << true
                                       << "キー CTRL → Ctrl";
    QTest::newRow("thumb output by the menu key") << "CT" << kMainTab << 1082 << "menu" << kKeyItem << true << true
                                                  << "機能設定 親指右 → 変換";
    QTest::newRow("kana key by Shift+F10") << "KC" << kLeftKanaTab << 1059 << "shiftF10" << kKeyItem << true << true
                                           << "親指シフト左 ; → ";
    QTest::newRow("whole key page") << "CTKP" << kMainTab << 1021 << "click" << kPageItem << false << true
                                    << "機能設定 親指右 → 変換 ほか 1 件";
    QTest::newRow("whole kana page") << "KCP" << kLeftKanaTab << 1022 << "click" << kPageItem << false << true
                                     << "親指シフト左 ; → ";
    QTest::newRow("key already factory") << "T" << kMainTab << 1079 << "click" << kKeyItem << false << true << "";
    QTest::newRow("key page already factory") << "KP" << kMainTab << 1079 << "menu" << kPageItem << false << false << "";
    QTest::newRow("kana page already factory") << "CT" << kLeftKanaTab << 1059 << "click" << kPageItem << false << false
                                               << "";
}

void KeyFactoryTest::menu()
{
    QFETCH(QString, edits);
    QFETCH(int, tab);
    QFETCH(int, id);
    QFETCH(QString, how);
    QFETCH(QString, choose);
    QFETCH(bool, keyEnabled);
    QFETCH(bool, pageEnabled);
    QFETCH(QString, step);
    AttachedDialog session;
    QVERIFY(session.Attach());
    CNubrelDlg& dlg = session.Dlg();
    MakeEdits(session, edits);
    dlg.Tick();
    const ConverterConfig before = dlg.Session().Current();
    const EditParts touchedBefore = dlg.Session().TouchedParts();
    const bool applyBefore = dlg.IsApplyEnabled();
    const QString undoBefore = dlg.UndoAction()->text();

    MenuAnswer menus;
    menus.Choose(choose);
    dlg.TabControl().setCurrentIndex(tab);
    CPageDialog& page = dlg.Page(tab);
    QWidget* button = page.Control(id);
    QVERIFY(button);
    button->setFocus();
    if (how == u"click") {
        QContextMenuEvent event(QContextMenuEvent::Mouse, button->rect().center(),
                                button->mapToGlobal(button->rect().center()));
        QApplication::sendEvent(button, &event);
    } else {
        QTest::keyClick(button, how == u"menu" ? Qt::Key_Menu : Qt::Key_F10,
                        how == u"menu" ? Qt::NoModifier : Qt::ShiftModifier);
    }
    dlg.Tick();
    QCOMPARE(menus.Count(), 1);
    const std::vector<MenuItemSeen> items{{kKeyItem, keyEnabled}, {kPageItem, pageEnabled}};
    QCOMPARE(menus.Items(), items);

    const ConverterConfig& after = dlg.Session().Current();
    const bool ran = choose == kKeyItem ? keyEnabled : pageEnabled;
    if (!ran) {
        QVERIFY(after == before);
        QCOMPARE(dlg.UndoAction()->text(), undoBefore);
        return;
    }
    // Only the page's part changed: the key alone, or everything of the page that differed.
    QVERIFY(page.IsKeyFactory(id));
    if (choose == kPageItem)
        QVERIFY(page.IsPageFactory());
    else
        QCOMPARE(Diff(before, after).size(), std::size_t{1});
    for (std::size_t p = 0; p < kEditPartCount; ++p)
        if (static_cast<EditPart>(p) != page.Part())
            QVERIFY2(!PartDiffers(static_cast<EditPart>(p), before, after), qPrintable(QString::number(p)));
    QVERIFY(dlg.Session().Touched(page.Part()));
    QCOMPARE(dlg.IsApplyEnabled(), dlg.Session().AnyTouched());
    QVERIFY2(dlg.UndoAction()->text().startsWith(u"「"_qs + step), qPrintable(dlg.UndoAction()->text()));

    // One step: undone, the edits are back as they were.
    dlg.OnUndo();
    dlg.Tick();
    QVERIFY(dlg.Session().Current() == before);
    QCOMPARE(dlg.Session().TouchedParts(), touchedBefore);
    QCOMPARE(dlg.IsApplyEnabled(), applyBefore);
    QCOMPARE(dlg.UndoAction()->text(), undoBefore);
}

QTEST_MAIN(KeyFactoryTest)
#include "keyfactory_test.moc"
