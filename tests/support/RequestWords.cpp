// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/RequestWords.h"

#include "emu/ServedConverter.h"

// Turns requests into short words, so that a whole exchange compares as a list of strings. Byte 0
// is the command; for 'r' and 'w' bytes 3 and 1 follow, so 'r' with 5 in byte 3 and 1 in byte 1
// gives "r5.1". AttachWords and ApplyWords build lists in the same form.
QString Word(const EmulatedConverter::Report& request)
{
    const char command = static_cast<char>(request[0]);
    if (command == 'r' || command == 'w')
        return QStringLiteral("%1%2.%3").arg(QChar::fromLatin1(command)).arg(request[3]).arg(request[1]);
    return QString(QChar::fromLatin1(command));
}

QStringList Words(const std::vector<EmulatedConverter::Report>& requests)
{
    QStringList words;
    for (const EmulatedConverter::Report& request : requests)
        words << Word(request);
    return words;
}

QStringList Exchanges(ServedConverter& host) { return Words(host.TakeRequests()); }

namespace {
void AddImageHalves(QStringList& words, char command)
{
    // Sixteen words from 0.0, 0.1, 1.0 up to 7.1; t = 5 gives 2.1.
    for (int t = 0; t < 16; ++t)
        words << QStringLiteral("%1%2.%3").arg(QChar::fromLatin1(command)).arg(t / 2).arg(t % 2);
}
}  // namespace

QStringList AttachWords()
{
    QStringList words{QStringLiteral("v"), QStringLiteral("g")};
    AddImageHalves(words, 'r');
    words << QStringLiteral("v") << QStringLiteral("v");  // the bracket's closing version requests
    return words;
}

QStringList ApplyWords(bool settingsWrite, bool imageWrite)
{
    QStringList words;
    if (settingsWrite)
        words << QStringLiteral("s");
    // All the writes come before the first read; with both flags set the list has 1 + 16 + 16 = 33
    // words.
    if (imageWrite) {
        AddImageHalves(words, 'w');
        AddImageHalves(words, 'r');
    }
    return words;
}
