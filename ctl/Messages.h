// SPDX-License-Identifier: GPL-2.0-or-later
// nubrelctl speaks Japanese under a Japanese locale and English otherwise. The English texts
// in the code are the message identifiers of GNU gettext's catalogue "nubrelctl"
// (po/ja.po, compiled into share/locale/ja/LC_MESSAGES/nubrelctl.mo); a build without
// libintl (the Windows cross build) speaks English.
#pragma once

#include <cstddef>
#include <string>

#include "format/ErrorText.h"

// Mark a text for the catalogue where it is defined; it is translated where it is used
// (NC_ with the context that tells apart the same English words).
#define N_(text) text
#define NC_(context, text) text

namespace ctl {

// Chooses the language from LC_ALL, LC_MESSAGES and LANG, the first one set: Japanese when it
// starts with "ja", English otherwise (LANGUAGE plays no part). The catalogue is looked up in
// $NUBREL_LOCALEDIR when set (a folder holding ja/LC_MESSAGES/nubrelctl.mo), else in the
// share/locale folder beside the program's bin folder (the installed tree, and the build
// tree, where the catalogue is compiled to), else in the folder the build installs to.
// Japanese works whether or not the system has the Japanese locale generated.
void SetUpMessages();

// Whether texts are translated.
bool Translating();
// The language the file formats' errors are worded in: the one the messages speak.
inline Language UserLanguage() { return Translating() ? Language::Japanese : Language::English; }

// The text in the user's language.
const char* Tr(const char* msgid);
// The text in the user's language, as meant in context.
const char* TrIn(const char* context, const char* msgid);
// A printf format in the user's language. A translation whose conversions differ from the
// English ones (in kind, or in number) is not used: the English format is.
const char* TrFormat(const char* msgid);
// A printf format with a count, in the form the count takes.
const char* TrPlural(const char* singular, const char* plural, unsigned long count);

// Whether translated has the same printf conversions as format: the same in the same order,
// or, all numbered ("%2$s"), each of format's exactly once.
bool SameConversions(const char* format, const char* translated);

}  // namespace ctl
