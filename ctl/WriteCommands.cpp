// SPDX-License-Identifier: GPL-2.0-or-later
// Commands that write the converter, each after a backup of what it held: load, reset,
// write-image.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "model/ConfigImage.h"
#include "format/SafeFile.h"
#include "ctl/Commands.h"
#include "ctl/WriteConfiguration.h"

namespace ctl {

namespace {

// Reads a configuration image file, which must hold exactly 512 bytes.
bool ReadImageFile(const char* path, ConfigImage& image)
{
    // ReadFileLimited turns away a file over kImageSize, but a shorter one reads fine and is left
    // for the size check: 513 bytes fail here, 511 below.
    std::string bytes;
    FileReadError why;
    if (!ReadFileLimited(path, kImageSize, bytes, why)) {
        if (why.kind == FileReadError::Kind::TooLarge)
            Fail("%s is not a configuration image: it is longer than 512 bytes", path);
        else
            FailText(std::string(path) + ": " + why.Describe(UserLanguage()));
        return false;
    }
    if (bytes.size() != kImageSize) {
        Fail("%s is not a configuration image: it has %s bytes, not exactly 512", path, std::to_string(bytes.size()));
        return false;
    }
    // Copying a fixed count stays in bounds only because the size was checked above.
    std::copy_n(bytes.begin(), kImageSize, image.bytes.begin());
    return true;
}

}  // namespace

// Reads and checks the file before touching the converter, so a bad file ends with a usage error
// and no transfer. The snapshot must be read before WriteConfiguration, which compares against it.
int Load(Invocation& run)
{
    const std::optional<ConfigDocument> document = ReadDocument(run.files()[0], run.fillFactory());
    if (!document)
        return kExitUsage;
    if (const int status = run.ReadConverter(); status != kExitOk)
        return status;
    return WriteConfiguration(run.Session(), run.Snapshot(), document->config, "load");
}

int Reset(Invocation& run)
{
    if (const int status = run.ReadConverter(); status != kExitOk)
        return status;
    return WriteConfiguration(run.Session(), run.Snapshot(), ConverterConfig::Factory(), "reset");
}

// Same order as Load: file first, converter second. The bytes go on as they are, with no document
// to parse.
int WriteImage(Invocation& run)
{
    ConfigImage image;
    if (!ReadImageFile(run.files()[0].c_str(), image))
        return kExitUsage;
    if (const int status = run.ReadConverter(); status != kExitOk)
        return status;
    return WriteWholeImage(run.Session(), run.Snapshot(), image);
}

}  // namespace ctl
