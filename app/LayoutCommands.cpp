// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/LayoutCommands.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include "app/FileChooser.h"
#include "format/TextCodec.h"
#include "format/SafeFile.h"
#include "format/YabFile.h"
#include "chart/LayoutChart.h"
#include "pages/ModalSeam.h"

// Adds four commands to a menu and runs them: two draw the current configuration as a chart, into
// a file or on a printer, and two move its kana maps into and out of a layout file. Each command
// shows its dialog first and returns without effect when that is cancelled; only then does it ask
// the host for the configuration. Files are written through Write, failures are reported through
// Error, and a finished export through the host's done callback, if set. Only the import changes
// the configuration, by editing a copy and handing it back in one loadAsEdits call.
const QString LayoutCommands::kExportChartText = QStringLiteral("配列表を書き出す(&C)...");
const QString LayoutCommands::kPrintText = QStringLiteral("配列表を印刷(&P)...");
const QString LayoutCommands::kImportYabText = QStringLiteral("配列ファイルを読み込む(&I)...");
const QString LayoutCommands::kExportYabText = QStringLiteral("配列ファイルに書き出す(&E)...");

namespace {

// The boxes of these commands are the program's own: captioned in Japanese.
const QString kErrorCaption = QStringLiteral("配列表・配列ファイル");
const QString kWarningCaption = QStringLiteral("配列ファイル");
const QString kInformationCaption = QStringLiteral("配列ファイル");
// ExportChart also searches this text to learn which extensions the chart can be written in, so
// each pattern must keep the exact form "(*.ext)".
QString ChartFilters()
{
    return LayoutChart::WritesSvg() ? QStringLiteral("PDF (*.pdf);;SVG (*.svg);;PNG (*.png)")
                                     : QStringLiteral("PDF (*.pdf);;PNG (*.png)");
}
const QString kYabFilters = QStringLiteral("配列ファイル (*.yab);;すべてのファイル (*)");
// A layout file is a few hundred bytes; anything past this is not one.
constexpr qint64 kMaxLayoutFile = 1 << 20;

// The decoder ReadYab is given. The length goes beside the pointer because a string_view need not
// end in a zero.
std::u16string DecodeCp932(std::string_view bytes)
{
    return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
}

// One line per problem, each described with source as the file's name; an empty list gives an
// empty string.
QString Lines(const std::vector<YabProblem>& problems, const QString& source)
{
    QStringList lines;
    for (const YabProblem& problem : problems)
        lines << QString::fromStdString(problem.Describe(source.toStdString(), Language::Japanese));
    return lines.join(QLatin1Char('\n'));
}

// Sets error only on failure, so a caller may put a text of its own there beforehand, as
// ExportChart does.
bool Write(const QString& path, const QByteArray& bytes, QString& error)
{
    FileWriteError why;
    if (WriteFileSafely(QFile::encodeName(path).toStdString(),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), why))
        return true;
    error = QString::fromStdString(why.Describe(Language::Japanese));
    return false;
}

}  // namespace

// The menu is the parent of this object and of the actions, so both go when it is deleted.
// Inserting everything before the same action keeps the order of the calls: with an exit action as
// before, the menu reads chart, print, separator, import, export, separator, exit.
LayoutCommands::LayoutCommands(Host host, QMenu* menu, QAction* before)
    : QObject(menu), m_host(std::move(host))
{
    auto add = [&](const QString& text, void (LayoutCommands::*run)()) {
        auto* action = new QAction(text, menu);
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    m_exportChart = add(kExportChartText, &LayoutCommands::ExportChart);
    m_print = add(kPrintText, &LayoutCommands::Print);
    menu->insertSeparator(before);
    m_importYab = add(kImportYabText, &LayoutCommands::ImportYab);
    m_exportYab = add(kExportYabText, &LayoutCommands::ExportYab);
    menu->insertSeparator(before);
}

QString LayoutCommands::ChooseFile(const QString& caption, const QString& filters, bool save, const QString& suffix,
                                   QString* chosenFilter)
{
    return ChooseFileName(m_host.window, caption, QString(), filters, save, suffix, chosenFilter);
}

void LayoutCommands::Error(const QString& text)
{
    ModalSeam::MessageBox(m_host.window, text, kErrorCaption, QMessageBox::Critical, QMessageBox::Ok);
}

void LayoutCommands::ExportChart()
{
    QString filter;
    const QString path =
        ChooseFile(QStringLiteral("配列表を書き出す"), ChartFilters(), true, QStringLiteral("pdf"), &filter);
    if (path.isEmpty())
        return;
    const LayoutChart chart(m_host.config(), m_host.title(), QDate::currentDate());
    // The name's extension names the format when it is one of the chart's; otherwise (a name
    // such as "配列表.v2") the filter chosen does.
    QString suffix = QFileInfo(path).suffix().toLower();
    // "map.PNG" with the PDF filter chosen gives "png", which is in the filters, so a PNG is
    // written. A name ending in ".svg" where SVG cannot be written is not found and follows the
    // filter instead. The path itself stays as chosen.
    if (!ChartFilters().contains(QStringLiteral("(*.%1)").arg(suffix)))
        suffix = FilterSuffix(filter);
    const QByteArray bytes = suffix == QLatin1String("svg")   ? chart.Svg()
                             : suffix == QLatin1String("png") ? chart.Png()
                                                              : chart.Pdf();
    // This text stands for an empty drawing; a failed Write replaces it with its own reason. Empty
    // bytes never reach Write, so a file already at that path is left alone.
    QString error = QStringLiteral("描画できませんでした。");
    if (bytes.isEmpty() || !Write(path, bytes, error)) {
        Error(QStringLiteral("配列表を書き出せませんでした。\n") + error);
        return;
    }
    if (m_host.done)
        m_host.done(QStringLiteral("配列表を書き出しました: %1"), path);
}

void LayoutCommands::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Landscape, with no margins asked for: the printer keeps those it cannot print in, and
    // the chart goes at full size into what is left, so that its keys measure 18 mm.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    printer.setFullPage(true);
    // The print dialog proposes the document's name as a PDF file's, less what follows its
    // last dot: with ".pdf" after it, the version text keeps its ".00".
    if (const QString title = m_host.title(); !title.isEmpty())
        printer.setDocName(title + QStringLiteral(".pdf"));
    // The dialog stores the user's choices in printer, so painting may begin only after it is
    // accepted.
    QPrintDialog dialog(&printer, m_host.window);
    if (ModalSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const LayoutChart chart(m_host.config(), m_host.title(), QDate::currentDate());
    QPainter painter;
    if (!painter.begin(&printer)) {
        Error(QStringLiteral("印刷できませんでした。"));
        return;
    }
    // Read after the dialog, in which the paper may have been changed.
    const QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    if (const std::optional<QTransform> placement = LayoutChart::FullSizePlacement(printable, printer.resolution())) {
        painter.setTransform(*placement);
        chart.Paint(painter);
    } else {
        // A sheet too small for the chart at full size gets it scaled down to fit.
        const QRectF content = LayoutChart::ContentRect();
        // The smaller ratio makes both sides fit: content of 200 by 100 on 1000 by 800 pixels
        // gives 5 and 8, and scaling by 5 fills the width and uses 500 of the height.
        const double scale = qMin(printable.width() / content.width(), printable.height() / content.height());
        // Painter transforms act on the drawing in reverse order: the content's centre moves to
        // the origin, is scaled there, then lands on the centre of the sheet.
        painter.translate(printable.center());
        painter.scale(scale, scale);
        painter.translate(-content.center());
        chart.Paint(painter);
    }
    painter.end();
}

void LayoutCommands::ImportYab()
{
    const QString path = ChooseFile(QStringLiteral("配列ファイルを読み込む"), kYabFilters, false, QString());
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    // Only a regular file is read: a pipe or a device chosen by name would block the program.
    std::string bytes;
    FileReadError why;
    if (!ReadFileLimited(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(kMaxLayoutFile), bytes, why)) {
        if (why.kind == FileReadError::Kind::TooLarge)
            Error(QStringLiteral("配列ファイルではありません (大きすぎます)。\n") + path);
        else
            Error(QStringLiteral("配列ファイルを開けませんでした。\n") + path + QStringLiteral(": ") +
                  QString::fromStdString(why.Describe(Language::Japanese)));
        return;
    }
    const YabImport import = ReadYab(bytes, DecodeCp932);
    // An unreadable file is refused as a whole, before the configuration is touched.
    if (!import.readable) {
        Error(QStringLiteral("配列ファイルを読み込めませんでした。何も変更していません。\n\n") + Lines(import.problems, name));
        return;
    }
    if (!import.problems.empty()) {
        // What was read in another form goes with the list, so that nothing passes unsaid.
        const QString notes = import.notes.empty() ? QString() : QStringLiteral("\n\n") + Lines(import.notes, name);
        const QString text = QStringLiteral("次のキーは読み込めません。元のままにします。\n\n") + Lines(import.problems, name) +
                             notes + QStringLiteral("\n\nほかのキーを読み込みますか?");
        // Any answer but Yes, closing the box included, leaves everything as it was.
        if (ModalSeam::MessageBox(m_host.window, text, kWarningCaption, QMessageBox::Warning,
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // The import is laid over a copy of the current configuration, so keys it could not read keep
    // what the pages show now, edits included.
    ConverterConfig config = m_host.config();
    ApplyYab(import, config.image);
    m_host.loadAsEdits(config);
    // With problems present, the notes were already part of the question above; showing them here
    // too would repeat them.
    if (import.problems.empty() && !import.notes.empty())
        ModalSeam::MessageBox(m_host.window,
                              QStringLiteral("次の文字は変換器の文字として読み込みました。\n\n") + Lines(import.notes, name),
                              kInformationCaption, QMessageBox::Information, QMessageBox::Ok);
}

void LayoutCommands::ExportYab()
{
    const QString path = ChooseFile(QStringLiteral("配列ファイルに書き出す"), kYabFilters, true, QStringLiteral("yab"));
    if (path.isEmpty())
        return;
    // A host without a title callback gives the file an empty title.
    const YabExport out = FormatYab(m_host.config().image, m_host.title ? m_host.title().toStdString() : std::string());
    QString error;
    if (!Write(path, QByteArray::fromStdString(out.bytes), error)) {
        Error(QStringLiteral("配列ファイルに書き出せませんでした。\n") + error);
        return;
    }
    if (m_host.done)
        m_host.done(QStringLiteral("配列ファイルに書き出しました: %1"), path);
    // The file is already written at this point; the box only tells which keys were replaced.
    if (!out.notes.empty())
        ModalSeam::MessageBox(m_host.window,
                              QStringLiteral("次のキーは配列ファイルに書けないため「無」にしました。\n\n") +
                                  Lines(out.notes, QFileInfo(path).fileName()),
                              kWarningCaption, QMessageBox::Warning, QMessageBox::Ok);
}
