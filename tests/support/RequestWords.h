// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's requests as short words, for tests that check what the program sent:
// "v", "g", "s", "r<block>.<half>", "w<block>.<half>".
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "emu/EmulatedConverter.h"

class ServedConverter;

QString Word(const EmulatedConverter::Report& request);
QStringList Words(const std::vector<EmulatedConverter::Report>& requests);
// The requests the converter received since the last look (it must be recording them).
QStringList Exchanges(ServedConverter& host);
// An attach: version, settings read, then the image's sixteen halves in order.
QStringList AttachWords();
// An Apply: the settings write when asked, then the sixteen block writes and the sixteen
// block reads of the verified image write when asked.
QStringList ApplyWords(bool settingsWrite, bool imageWrite);
