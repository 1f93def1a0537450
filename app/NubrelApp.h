// SPDX-License-Identifier: GPL-2.0-or-later
// The application object: names the program and its maker, runs the main dialog, and
// ends when the dialog closes. Nothing is stored.
#pragma once

#include <QApplication>

class CNubrelApp : public QApplication {
    Q_OBJECT
public:
    CNubrelApp(int& argc, char** argv);
    // Runs the main dialog modally; the program ends when it closes. A file named on the
    // command line (after Qt has taken its own options) is opened first: without a
    // converter it is edited as the file.
    int Run();

private:
    // Installs Qt's Japanese translation, the first time only.
    void LoadQtTranslation();

    bool m_qtTranslationLoaded = false;
};

// The program speaks Japanese whatever the locale: loads Qt's own Japanese translation,
// so that standard buttons and dialogs read はい, いいえ, キャンセル. False when the
// translation is not installed; the standard texts then stay English.
bool InstallJapaneseQtTranslation(QCoreApplication& app);
// One font for everything the program shows: its dialogs, message boxes, menus and tooltips
// use the dialog font.
void UseDialogFontThroughout();
