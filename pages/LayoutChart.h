// The layout chart: one picture of the keyboard in which every kana key shows its three
// faces (the kana with no thumb key in the middle, with the left thumb key in the top left
// corner on the left-hand colour, with the right thumb key in the top right corner on the
// right-hand colour of the kana pages), what a remapped key sends instead, and a title line
// with where the configuration came from and the date. Drawn on an A4 landscape sheet in
// tenths of a millimetre (key pitch 18 mm), and written as SVG, PDF or PNG, or printed.
#pragma once

#include <QDate>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/ConverterConfig.h"

class QPainter;

class CLayoutChart {
public:
    // The sheet: A4 landscape in tenths of a millimetre.
    static constexpr QSize kSheet{2970, 2100};
    static constexpr int kKeyPitch = 180;  // 18 mm
    static constexpr std::size_t kKeyCount = 45;

    // What one kana key shows; empty texts are not drawn.
    struct KeyFaces {
        std::uint8_t slot;
        QString caption;  // the key's name, small in the bottom left corner
        std::array<QString, kThumbMapCount> faces;  // no thumb, left thumb, right thumb
        QString remap;    // "→ NAME" when the key sends another code than its own
    };

    // source names the configuration: the converter's version text or the file name.
    CLayoutChart(const ConverterConfig& config, QString source, QDate date);

    // The 45 kana keys in the kana pages' order, and where each lies on the sheet.
    KeyFaces Faces(std::size_t key) const;
    QRectF KeyRect(std::size_t key) const;
    QString Title() const;

    // Paints the sheet with the painter's coordinates in tenths of a millimetre.
    void Paint(QPainter& painter) const;
    // Paints the sheet scaled to fit target, centred, keeping its proportions.
    void PaintInto(QPainter& painter, const QRectF& target) const;

    // The chart as a whole file: SVG (width and height in millimetres), a one-page A4
    // landscape PDF, or a PNG of 2970 x 2100 pixels (254 dpi). Empty on failure.
    QByteArray Svg() const;
    QByteArray Pdf() const;
    QByteArray Png() const;

private:
    ConverterConfig m_config;
    QString m_source;
    QDate m_date;
};
