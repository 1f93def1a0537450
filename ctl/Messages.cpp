// SPDX-License-Identifier: GPL-2.0-or-later
#include "ctl/Messages.h"
#include "model/Locale.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#if NUBREL_HAVE_GETTEXT
#include <libintl.h>
#endif

namespace ctl {

namespace {

bool g_translating = false;

#if NUBREL_HAVE_GETTEXT
constexpr const char* kDomain = "nubrelctl";

// The folder holding the catalogues (LANG/LC_MESSAGES/nubrelctl.mo).
std::string CatalogueFolder()
{
    if (const char* given = std::getenv("NUBREL_LOCALEDIR"); given && *given)
        return given;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = program.parent_path() / NUBREL_LOCALEDIR_FROM_BINDIR;
        if (std::filesystem::is_directory(beside / "ja" / "LC_MESSAGES", ec))
            return beside.lexically_normal().string();
    }
    return NUBREL_INSTALL_LOCALEDIR;
}
#endif

// One printf conversion: its argument number (0 when not numbered) and what it converts
// (length modifiers and conversion letter).
struct Conversion {
    int number;
    std::string kind;
};

// The conversions of a format, or nothing when it holds one this program never uses (%n,
// a width or precision taken from an argument) or a broken one.
std::optional<std::vector<Conversion>> ConversionsOf(std::string_view format)
{
    std::vector<Conversion> conversions;
    for (std::size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at)) {
        ++at;
        if (at < format.size() && format[at] == '%') {
            ++at;
            continue;
        }
        Conversion conversion{0, {}};
        std::size_t digits = at;
        while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9')
            ++digits;
        if (digits > at && digits < format.size() && format[digits] == '$') {
            if (digits - at > 2)
                return std::nullopt;  // no format here has a hundred arguments
            for (std::size_t i = at; i < digits; ++i)
                conversion.number = conversion.number * 10 + (format[i] - '0');
            if (conversion.number == 0)
                return std::nullopt;
            at = digits + 1;
        }
        while (at < format.size() && std::strchr("-+ #0'", format[at]) != nullptr)
            ++at;
        while (at < format.size() && ((format[at] >= '0' && format[at] <= '9') || format[at] == '.'))
            ++at;
        while (at < format.size() && std::strchr("hlLqjzt", format[at]) != nullptr)
            conversion.kind += format[at++];
        if (at >= format.size() || std::strchr("diouxXcsfFeEgGaAp", format[at]) == nullptr)
            return std::nullopt;
        conversion.kind += format[at++];
        conversions.push_back(conversion);
    }
    return conversions;
}

}  // namespace

bool SameConversions(const char* format, const char* translated)
{
    const auto want = ConversionsOf(format);
    const auto have = ConversionsOf(translated);
    if (!want || !have || want->size() != have->size())
        return false;
    const bool numbered = !have->empty() && have->front().number != 0;
    std::vector<bool> used(want->size(), false);
    for (std::size_t i = 0; i < have->size(); ++i) {
        const Conversion& conversion = (*have)[i];
        if ((conversion.number != 0) != numbered)
            return false;
        const std::size_t index = numbered ? static_cast<std::size_t>(conversion.number - 1) : i;
        if (index >= want->size() || used[index] || (*want)[index].number != 0 || (*want)[index].kind != conversion.kind)
            return false;
        used[index] = true;
    }
    return true;
}

void SetUpMessages()
{
#if NUBREL_HAVE_GETTEXT
    if (!JapaneseLocale())
        return;
    // gettext reads the language from LANGUAGE unless the messages locale is C; a Japanese
    // locale the system has not generated leaves it at C, so C.UTF-8 stands in for it then.
    ::setenv("LANGUAGE", "ja", 1);
    const char* locale = std::setlocale(LC_MESSAGES, "");
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    const std::string folder = CatalogueFolder();
    if (bindtextdomain(kDomain, folder.c_str()) == nullptr)
        return;
    // nubrelctl writes UTF-8 whatever the locale's character set, its own texts and the
    // system's error texts (strerror, from the C library's catalogue) alike.
    bind_textdomain_codeset(kDomain, "UTF-8");
    bind_textdomain_codeset("libc", "UTF-8");
    g_translating = true;
#endif
}

bool Translating()
{
    return g_translating;
}

const char* Tr(const char* msgid)
{
#if NUBREL_HAVE_GETTEXT
    if (g_translating)
        return dgettext(kDomain, msgid);
#endif
    return msgid;
}

const char* TrIn(const char* context, const char* msgid)
{
#if NUBREL_HAVE_GETTEXT
    if (g_translating) {
        // The catalogue keys a text with a context as CONTEXT EOT TEXT.
        const std::string key = std::string(context) + '\004' + msgid;
        const char* translated = dgettext(kDomain, key.c_str());
        if (translated != key.c_str())
            return translated;
    }
#else
    (void)context;
#endif
    return msgid;
}

const char* TrFormat(const char* msgid)
{
    const char* translated = Tr(msgid);
    return translated == msgid || SameConversions(msgid, translated) ? translated : msgid;
}

const char* TrPlural(const char* singular, const char* plural, unsigned long count)
{
    const char* english = count == 1 ? singular : plural;
#if NUBREL_HAVE_GETTEXT
    if (g_translating) {
        const char* translated = dngettext(kDomain, singular, plural, count);
        return translated == singular || translated == plural || SameConversions(english, translated) ? translated
                                                                                                       : english;
    }
#endif
    return english;
}

}  // namespace ctl
