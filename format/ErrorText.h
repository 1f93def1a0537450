// SPDX-License-Identifier: GPL-2.0-or-later
// The words of the errors the file formats report. Readers give structured errors (what
// went wrong, where, and the text at fault); each front end words them in its language: the
// window always in Japanese, nubrelctl in the language of its locale. Every wording of those
// errors lives in ErrorText.cpp, one table per family, both languages side by side.
#pragma once

enum class Language { Japanese, English };
