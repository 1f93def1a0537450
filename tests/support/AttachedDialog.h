// SPDX-License-Identifier: GPL-2.0-or-later
// The main dialog attached to an emulated converter, driven as a user drives it: tabs are
// chosen, buttons clicked, the key code chooser answered and Apply pressed. Every message
// box is recorded and answered (No to the question after a write, unless told otherwise).
#pragma once

#include <QString>
#include <QStringList>

#include "app/NubrelDlg.h"
#include "support/ChooserAnswer.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"

class AttachedDialog {
public:
    // Plugs in a converter with this state and creates the dialog; Attach() waits for it.
    explicit AttachedDialog(const EmulatedConverter& initial = EmulatedConverter());

    [[nodiscard]] bool Attach();

    CNubrelDlg& Dlg() { return m_dlg; }
    testsupport::ServedHost& Converter() { return m_converter.Host(); }
    ModalRecorder& Boxes() { return m_boxes; }
    // The configuration the emulated converter holds now.
    ConverterConfig Held() { return {Converter().Settings(), Converter().Image()}; }

    // Selects the tab and clicks the control on its page. A key button opens the chooser,
    // which gets `pick` selected and confirmed with OK; a null pick closes it at once with Esc.
    ChooserSeen Click(int tab, int id, const QString& pick = QString());
    // One edit of a short list that the history and key menu tests spell as letters:
    // C CTRL -> Alt, T right thumb -> F14, K left thumb ";" -> ヶ, P PF15 -> End, R a click on
    // 親指シフト入力ローマ字出力機能, J the up key in the judgement time's field, S a click on
    // its up arrow. False for any other letter (the caller's own steps).
    bool Edit(QChar letter);
    // Waits until the poll has enabled Apply and clicks it; false when it never got enabled.
    [[nodiscard]] bool Apply();

private:
    EmulatorFixture m_converter;
    ModalRecorder m_boxes;
    CNubrelDlg m_dlg;
    QString m_pick;
    ChooserSeen m_seen;
};

// A converter with this record (bytes 2..9) and the default image.
EmulatedConverter ConverterWith(const FunctionSettings::Record& record);
