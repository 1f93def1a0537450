// SPDX-License-Identifier: GPL-2.0-or-later
// The file menu's layout commands on a stand-in for the main dialog: their place before
// Exit, the chart exported and printed (the print dialog answered through the seam, the
// printer turned into a PDF file), and yab files written and read back as edits, a file
// with problem cells only after the user agreed, a broken one not at all.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "app/LayoutCommands.h"
#include "app/MainMenu.h"
#include "format/Presets.h"
#include "format/YabFile.h"
#include "support/AttachedDialog.h"
#include "support/ModalRecorder.h"

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAction* FileMenuAction(CNubrelDlg& dlg, const QString& text)
{
    for (QAction* action : dlg.MainMenu().FileMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Answers file choosers with a path and the print dialog with a PDF file.
void ChooseFile(QDialog& dialog, const QString& path)
{
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        files->selectFile(path);
        QMetaObject::invokeMethod(files, "accept");
    } else if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(path);
        print->done(QDialog::Accepted);
    } else {
        dialog.reject();
    }
}

}  // namespace

class LayoutCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setFixedSize(300, 200);
        m_menu = new CMainMenu(*m_window, [] {}, [] {});
        m_config = WithThumbMapsSwapped(ConverterConfig::Factory());
        m_loaded.reset();
        m_done.clear();
        LayoutCommands::Host host{m_window.get(), [this] { return m_config; },
                                   [this](const ConverterConfig& c) { m_loaded = c; },
                                   [] { return QStringLiteral("NUBREL-EMU Ver1.00"); },
                                   [this](const QString& text, const QString& path) { m_done << text.arg(path); }};
        m_commands = new LayoutCommands(host, m_menu->FileMenu(), m_menu->ExitAction());
    }
    void cleanup() { m_window.reset(); }

    void TheCommandsComeBeforeExit()
    {
        QStringList texts;
        for (QAction* action : m_menu->FileMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{LayoutCommands::kExportChartText, LayoutCommands::kPrintText, "-",
                                     LayoutCommands::kImportYabText, LayoutCommands::kExportYabText, "-",
                                     CMainMenu::kExitText}));
    }

    void ChartIsExportedAndPrinted()
    {
        ModalRecorder recorder;
        QString path = m_dir.filePath("chart.svg");
        recorder.OnOtherDialog([&](QDialog& d) { ChooseFile(d, path); });
        m_commands->ExportChartAction()->trigger();
        QVERIFY(FileBytes(path).contains(">ヴ</text>"));
        QCOMPARE(m_done, QStringList{QStringLiteral("配列表を書き出しました: ") + path});

        path = m_dir.filePath("printed.pdf");
        m_commands->PrintAction()->trigger();
        QVERIFY(FileBytes(path).startsWith("%PDF-"));
        QVERIFY(recorder.Boxes().empty());
    }

    // The filter chosen gives the format and the extension of a name typed without one; a
    // name with a chart's extension keeps its format, one with another takes the filter's.
    void ChartFormatFollowsFilterAndExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        const QByteArray pdf("%PDF-"), svg("<?xml"), png("\x89PNG");
        QTest::newRow("SVG filter, no extension") << "配列表" << "SVG (*.svg)" << "配列表.svg" << svg;
        QTest::newRow("PNG filter, no extension") << "配列表" << "PNG (*.png)" << "配列表.png" << png;
        QTest::newRow("PDF filter, no extension") << "配列表" << "PDF (*.pdf)" << "配列表.pdf" << pdf;
        QTest::newRow("SVG filter, .png name") << "配列表.png" << "SVG (*.svg)" << "配列表.png" << png;
        QTest::newRow("PNG filter, .PDF name") << "配列表.PDF" << "PNG (*.png)" << "配列表.PDF" << pdf;
        QTest::newRow("SVG filter, other extension") << "配列表.v2" << "SVG (*.svg)" << "配列表.v2" << svg;
    }
    void ChartFormatFollowsFilterAndExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        ModalRecorder recorder;
        recorder.OnOtherDialog([&](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            QVERIFY(files);
            // Chosen in the filter box as the user chooses it: the arrow keys step through it.
            auto* box = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(box);
            const int wanted = box->findText(filter);
            QVERIFY(wanted >= 0);
            while (box->currentIndex() < wanted)
                QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(files->selectedNameFilter(), filter);
            files->setDirectory(dir.path());
            files->selectFile(typed);
            QMetaObject::invokeMethod(files, "accept");
        });
        m_commands->ExportChartAction()->trigger();
        QVERIFY(recorder.Boxes().empty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QVERIFY(FileBytes(dir.filePath(written)).startsWith(start));
    }

    void YabFileGoesOutAndComesBackAsEdits()
    {
        ModalRecorder recorder;
        const QString path = m_dir.filePath("mine.yab");
        recorder.OnOtherDialog([&](QDialog& d) { ChooseFile(d, path); });
        m_commands->ExportYabAction()->trigger();
        QVERIFY(FileBytes(path).startsWith("\xFF\xFE"));
        QCOMPARE(m_done, QStringList{QStringLiteral("配列ファイルに書き出しました: ") + path});

        m_config = ConverterConfig::Factory();
        m_commands->ImportYabAction()->trigger();
        QVERIFY(recorder.Boxes().empty());
        QVERIFY(m_loaded.has_value());
        QVERIFY(*m_loaded == WithThumbMapsSwapped(ConverterConfig::Factory()));
    }

    void ProblemCellsAskFirstAndABrokenFileChangesNothing()
    {
        ModalRecorder recorder;
        QString path = m_dir.filePath("theirs.yab");
        recorder.OnOtherDialog([&](QDialog& d) { ChooseFile(d, path); });
        // "う" (U+3046) on "A" with no thumb key as romaji.
        QByteArray yab = QByteArray::fromStdString(FormatYab(ConverterConfig::Factory().image, "factory").bytes);
        yab.replace(QByteArray("\x46\x30", 2), QByteArray("u\0", 2));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(yab) == yab.size());
        file.close();

        m_config.image[kThumbMapOffset[0] + 0x04] = 1;
        m_commands->ImportYabAction()->trigger();  // answered No
        QCOMPARE(recorder.Boxes().size(), std::size_t{1});
        QCOMPARE(recorder.Boxes()[0].caption, QStringLiteral("配列ファイル"));
        QVERIFY2(recorder.Boxes()[0].text.contains("theirs.yab: 42 行目: [シフト無し] 3 段目 1 列目: \"u\" はローマ字です"),
                 qPrintable(recorder.Boxes()[0].text));
        QVERIFY(!m_loaded.has_value());

        recorder.Answer(QMessageBox::Yes);
        m_commands->ImportYabAction()->trigger();
        QVERIFY(m_loaded.has_value());
        // The file's maps, except "A" with no thumb key, which keeps what the pages showed.
        ConverterConfig expected = ConverterConfig::Factory();
        expected.image[kThumbMapOffset[0] + 0x04] = 1;
        QVERIFY(*m_loaded == expected);

        m_loaded.reset();
        m_done.clear();
        path = m_dir.filePath("broken.yab");
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write(yab.left(yab.size() - 1)) > 0);
        broken.close();
        m_commands->ImportYabAction()->trigger();
        QCOMPARE(recorder.Boxes().back().caption, QStringLiteral("配列表・配列ファイル"));
        QVERIFY(!m_loaded.has_value());
    }

    // A variant glyph reads as the converter's, and the program says so once.
    void VariantGlyphsAreReadAndSaidOnce()
    {
        ModalRecorder recorder;
        const QString path = m_dir.filePath("variants.yab");
        recorder.OnOtherDialog([&](QDialog& d) { ChooseFile(d, path); });
        // The converter's hyphen "‐" (U+2010) on "-" as the full-width hyphen-minus (U+FF0D).
        QByteArray yab = QByteArray::fromStdString(FormatYab(ConverterConfig::Factory().image, "factory").bytes);
        const qsizetype kana = yab.indexOf(QByteArray::fromRawData("[\0\xB7\x30", 4));  // "[シ", the kana sections
        QVERIFY(kana > 0);
        const qsizetype hyphen = yab.indexOf(QByteArray("\x10\x20", 2), kana);
        QVERIFY(hyphen > 0);
        yab.replace(hyphen, 2, QByteArray("\x0D\xFF", 2));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(yab) == yab.size());
        file.close();

        m_config.image[kThumbMapOffset[0] + 0x2D] = 1;
        m_commands->ImportYabAction()->trigger();
        QVERIFY(m_loaded.has_value());
        QVERIFY(*m_loaded == ConverterConfig::Factory());
        QCOMPARE(recorder.Boxes().size(), std::size_t{1});
        QCOMPARE(recorder.Boxes()[0].caption, QStringLiteral("配列ファイル"));
        QVERIFY2(recorder.Boxes()[0].text.contains("\"－\" を \"‐\" として (1 セル)"), qPrintable(recorder.Boxes()[0].text));
    }

    // In the program: a layout file read into the attached converter's pages becomes edits
    // that Apply writes; the chart's title is the converter's version text.
    void ImportedLayoutIsAppliedToTheConverter()
    {
        cleanup();
        AttachedDialog session;
        QVERIFY(session.Attach());
        const QString path = m_dir.filePath("swapped.yab");
        const ConverterConfig swapped = WithThumbMapsSwapped(ConverterConfig::Factory());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(FormatYab(swapped.image, "swapped").bytes));
        file.close();
        QString chosen = path;
        session.Boxes().OnOtherDialog([&](QDialog& d) { ChooseFile(d, chosen); });
        QAction* import = FileMenuAction(session.Dlg(), LayoutCommands::kImportYabText);
        QVERIFY(import);
        import->trigger();
        QVERIFY(session.Dlg().PagesConfig().image == swapped.image);
        QVERIFY(session.Apply());
        QVERIFY(session.Converter().Image() == swapped.image);

        chosen = m_dir.filePath("converter.svg");
        FileMenuAction(session.Dlg(), LayoutCommands::kExportChartText)->trigger();
        const QByteArray svg = FileBytes(chosen);
        QVERIFY(svg.contains(session.Dlg().DocumentTitle().toUtf8()));
        QVERIFY(!session.Dlg().DocumentTitle().isEmpty());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    CMainMenu* m_menu = nullptr;
    LayoutCommands* m_commands = nullptr;
    ConverterConfig m_config;
    std::optional<ConverterConfig> m_loaded;
    QStringList m_done;  // the confirmations, with the path in place of %1
};

QTEST_MAIN(LayoutCommandsTest)
#include "layout_commands_test.moc"
