// A build without Qt: no chart.
#include "tools/ctl/Chart.h"

bool ChartAvailable()
{
    return false;
}

bool RenderChart(const ConverterConfig&, const std::string&, ChartFormat, std::string&, std::string& error)
{
    error = "this nubrelctl was built without Qt and draws no charts";
    return false;
}
