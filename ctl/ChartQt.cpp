// SPDX-License-Identifier: GPL-2.0-or-later
// The chart drawn by the chart library (chart/LayoutChart.h). Qt needs an application object for its fonts;
// nubrelctl opens no window, so it takes the offscreen platform unless told otherwise.
#include "ctl/Chart.h"

#include <QDate>
#include <QGuiApplication>
#include <clocale>
#include <memory>
#include <string>

#include "chart/LayoutChart.h"
#include "ctl/Messages.h"

bool ChartAvailable()
{
    return true;
}

bool RenderChart(const ConverterConfig& config, const std::string& source, ChartFormat format, std::string& out,
                 std::string& error)
{
    // One application object for the one chart a run draws; it goes when the chart is done.
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "nubrelctl";
        static char* argv[] = {name, nullptr};
#ifdef LC_MESSAGES
        // Qt sets every locale category from the environment; the messages keep the one
        // nubrelctl chose (C.UTF-8 stands in for a Japanese locale the system lacks).
        // Windows has no such category.
        const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
        app = std::make_unique<QGuiApplication>(argc, argv);
        std::setlocale(LC_MESSAGES, messages.c_str());
#else
        app = std::make_unique<QGuiApplication>(argc, argv);
#endif
    }
    const LayoutChart chart(config, QString::fromStdString(source), QDate::currentDate());
    QByteArray bytes;
    switch (format) {
    case ChartFormat::Svg: bytes = chart.Svg(); break;
    case ChartFormat::Pdf: bytes = chart.Pdf(); break;
    case ChartFormat::Png: bytes = chart.Png(); break;
    }
    if (bytes.isEmpty()) {
        error = ctl::Tr("the chart could not be drawn");
        return false;
    }
    out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
