// SPDX-License-Identifier: GPL-2.0-or-later
// The file menu's layout commands: "配列表を書き出す..." (the layout chart as PDF, SVG or
// PNG), "配列表を印刷..." (the chart through the print dialog), "配列ファイルを読み込む..."
// and "配列ファイルに書き出す..." (the three kana maps from and to a yab layout file). They
// work on the configuration the pages show, edits included, and an import becomes edits
// that Apply writes. Every dialog runs through ModalSeam, so tests answer it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "model/ConverterConfig.h"

class QAction;
class QMenu;
class QWidget;

class LayoutCommands : public QObject {
    Q_OBJECT
public:
    static const QString kExportChartText;
    static const QString kPrintText;
    static const QString kImportYabText;
    static const QString kExportYabText;

    // What the commands need of the main dialog.
    struct Host {
        QWidget* window = nullptr;
        std::function<ConverterConfig()> config;                   // the pages' configuration, edits included
        std::function<void(const ConverterConfig&)> loadAsEdits;  // shows a configuration as edits
        std::function<QString()> title;                           // the converter's version text or the file name
        std::function<void(const QString&, const QString&)> done;  // confirms (text, file) on the status line
    };

    // Inserts the four commands into menu before the action before (at the end without one).
    LayoutCommands(Host host, QMenu* menu, QAction* before);

    QAction* ExportChartAction() const { return m_exportChart; }
    QAction* PrintAction() const { return m_print; }
    QAction* ImportYabAction() const { return m_importYab; }
    QAction* ExportYabAction() const { return m_exportYab; }

    void ExportChart();
    void Print();
    void ImportYab();
    void ExportYab();

private:
    // A file chooser for opening or saving with the given filters; empty when cancelled.
    // chosenFilter: see ChooseFileName.
    QString ChooseFile(const QString& caption, const QString& filters, bool save, const QString& suffix,
                       QString* chosenFilter = nullptr);
    void Error(const QString& text);

    Host m_host;
    QAction* m_exportChart;
    QAction* m_print;
    QAction* m_importYab;
    QAction* m_exportYab;
};
