// SPDX-License-Identifier: GPL-2.0-or-later
// The layout chart for nubrelctl: drawn with Qt where the build has it; a build without
// Qt (the Windows cross build) has no chart.
#pragma once

#include <string>

#include "model/ConverterConfig.h"

enum class ChartFormat { Svg, Pdf, Png };

// Whether this build draws charts.
bool ChartAvailable();

// The chart of config as a whole SVG, PDF or PNG file into out; source (UTF-8) names where
// the configuration came from. False with the reason in error when it cannot be drawn.
bool RenderChart(const ConverterConfig& config, const std::string& source, ChartFormat format, std::string& out,
                 std::string& error);
