// SPDX-License-Identifier: GPL-2.0-or-later
// Nubrel: the settings program for the USB thumb-shift converter.
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NubrelVersion.h"
#include "app/Console.h"
#include "app/NubrelApp.h"
#include "model/Locale.h"

namespace {
const char kUsage[] =
    "使い方: nubrel [--help | --version] [Qt のオプション] [ファイル]\n"
    "\n"
    "親指シフト変換器 (USB 0aed:0011) の設定プログラムです。変換器の機能設定、\n"
    "キー配列と三つの親指シフトかな配列を読み出し、画面で変更して書き込みます。\n"
    "変換器は Shift+Ctrl+かな漢字 を押すと接続され、Nubrel が自動で見つけます。\n"
    "\n"
    "ファイル (.nubrel) を与えると、その設定を変換器なしで編集できます。\n"
    "変換器が接続されると、その設定を書き込むか変換器の設定を読み込むかを尋ねます。\n"
    "\n"
    "  -h, --help     この説明を表示して終了します\n"
    "  -v, --version  版数を表示して終了します\n"
    "\n"
    "コマンドラインからは nubrelctl で変換器を読み書きできます (man nubrelctl)。\n";

// --help and --version are answered before any window system is opened, so that they
// work without a display.
bool AnswerInfoOption(int argc, char** argv, int& status)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            UseParentConsole();
            std::fputs(kUsage, stdout);
            status = 0;
            return true;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            UseParentConsole();
            std::printf("nubrel %s\n", NUBREL_VERSION);
            status = 0;
            return true;
        }
    }
    return false;
}
// The messages Qt gives while it opens the window system, held back until it is known
// whether it could: a machine without a display gets one line that says so, in place of
// Qt's warnings and the abort of its fatal error (status 134).
bool g_openingDisplay = false;
std::vector<std::pair<QtMsgType, std::string>> g_heldMessages;
QtMessageHandler g_defaultHandler = nullptr;

void HoldWhileOpeningDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!g_openingDisplay) {
        g_defaultHandler(type, context, message);
        return;
    }
    if (type != QtFatalMsg) {
        g_heldMessages.emplace_back(type, message.toStdString());
        return;
    }
    std::fputs(JapaneseLocale()
                   ? "nubrel: 画面に接続できません (DISPLAY か WAYLAND_DISPLAY の画面が必要です)。\n"
                   : "nubrel: cannot open a display (DISPLAY or WAYLAND_DISPLAY must name a running one).\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(1);
}
}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (AnswerInfoOption(argc, argv, status))
        return status;
    g_defaultHandler = qInstallMessageHandler(HoldWhileOpeningDisplay);
    g_openingDisplay = true;
    CNubrelApp app(argc, argv);
    g_openingDisplay = false;
    for (const auto& [type, message] : g_heldMessages)
        g_defaultHandler(type, QMessageLogContext(), QString::fromStdString(message));
    g_heldMessages.clear();
    return app.Run();
}
