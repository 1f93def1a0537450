// SPDX-License-Identifier: GPL-2.0-or-later
// A build without Qt: no chart.
#include "ctl/Chart.h"

#include "ctl/Messages.h"

bool ChartAvailable()
{
    return false;
}

bool RenderChart(const ConverterConfig&, const std::string&, ChartFormat, std::string&, std::string& error)
{
    error = ctl::Tr("this nubrelctl was built without Qt and draws no charts");
    return false;
}
