// SPDX-License-Identifier: GPL-2.0-or-later
// Commands on configuration files and images: diff, show, default-image.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "model/ConfigImage.h"
#include "model/KeyTable.h"
#include "ctl/Commands.h"

namespace ctl {

int DiffCommand(Invocation& run)
{
    const std::vector<std::string>& files = run.files();
    ConverterConfig before;
    ConverterConfig after;
    if (files.size() == 2) {
        const std::optional<ConfigDocument> first = ReadDocument(files[0], run.fillFactory());
        const std::optional<ConfigDocument> second = first ? ReadDocument(files[1], run.fillFactory()) : std::nullopt;
        if (!second)
            return kDiffTrouble;
        before = first->config;
        after = second->config;
    } else {
        const std::optional<ConfigDocument> file = ReadDocument(files[0], run.fillFactory());
        if (!file)
            return kDiffTrouble;
        if (run.ReadConverter() != kExitOk)
            return kDiffTrouble;
        before = ConfigOf(run.Snapshot());
        // As load would write it: the converter keeps its own kept byte, so a file's differing
        // one is no change (load then has nothing to write, and diff must agree).
        after = WithConvertersKeptByte(file->config, run.Snapshot());
    }
    const std::vector<ConfigChange> changes = Diff(before, after);
    PrintChanges(changes);
    return changes.empty() ? kDiffSame : kDiffChanged;
}

int Show(Invocation& run)
{
    const std::optional<ConfigDocument> document = ReadDocument(run.files()[0], run.fillFactory());
    if (!document)
        return kExitUsage;
    std::fputs(FormatConfigFile(*document).c_str(), stdout);
    return kExitOk;
}

int DefaultImage(Invocation& run)
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return WriteOutput(run.files()[0], std::string_view(reinterpret_cast<const char*>(image.data()), kImageSize), true)
               ? kExitOk
               : kExitCannotCreate;
}

}  // namespace ctl
