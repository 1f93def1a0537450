// SPDX-License-Identifier: GPL-2.0-or-later
// The layout chart: one picture of the keyboard in which every kana key, on the colour of
// its hand as the kana pages show it, carries its three faces (the kana with no thumb key in
// the middle, with the left thumb key in the top left corner, with the right thumb key in
// the top right corner), and a remapped key says what it sends and types instead. The keys
// around the kana block are drawn plainly, the thumb keys with what they send, under a
// title line with where the configuration came from and the date. Every position comes from
// one grid in millimetres: 18 mm from key to key along a row and from row to row, the rows
// set off from each other as on the keyboard. Drawn on an A4 landscape sheet in tenths of a
// millimetre and written as SVG, PDF or PNG, or printed at full size.
#pragma once

#include <QDate>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/ConverterConfig.h"

class QPainter;

class LayoutChart {
public:
    // The sheet: A4 landscape in tenths of a millimetre.
    static constexpr QSize kSheet{2970, 2100};
    static constexpr int kKeyPitch = 180;  // 18 mm, along a row and from row to row
    static constexpr int kKeySize = 165;   // 16.5 mm keys, 1.5 mm apart
    static constexpr std::size_t kKeyCount = 45;

    // What one kana key shows; empty texts are not drawn.
    struct KeyFaces {
        std::uint8_t slot;
        QString caption;  // the key's name, small in the bottom left corner
        std::array<QString, kThumbMapCount> faces;  // no thumb, left thumb, right thumb
        QString remap;    // "→ NAME" when the key sends another code than its own
    };

    // source names the configuration: the converter's version text or the file name.
    LayoutChart(const ConverterConfig& config, QString source, QDate date);

    // The 45 kana keys in the kana pages' order, and where each lies on the sheet.
    KeyFaces Faces(std::size_t key) const;
    static QRectF KeyRect(std::size_t key);
    // What a kana key's texts cover on the sheet: the corner boxes of the thumb faces (their
    // frames included) and the outlines' bounds of the other texts (the face with no thumb
    // key, the caption, the remap note); none for an empty text. Each text is made as small
    // as it must be to stay inside its own part of the key, so no two of them meet.
    std::vector<QRectF> FaceBoxes(std::size_t key) const;
    QString Title() const;

    // A key around the kana block or a thumb key: its legend, where it lies, and for the
    // thumb keys the PC key they send and the hand colour.
    struct OtherKey {
        QString legend;
        QRectF rect;
        QString sends;  // empty for the plain keys
        int hand;       // -1 plain, 0 left, 1 right
    };
    std::vector<OtherKey> OtherKeys() const;

    // Everything the chart draws lies inside this rectangle of the sheet.
    static QRectF ContentRect();
    // Where the chart goes on a printed page at full size: the transform from the sheet to
    // the page's device pixels (resolution dots per inch, the page's origin at the corner of
    // the paper) that centres the content in the printable rectangle. Nothing when the
    // content does not fit there at full size.
    static std::optional<QTransform> FullSizePlacement(const QRectF& printable, int resolution);

    // Paints the sheet with the painter's coordinates in tenths of a millimetre.
    void Paint(QPainter& painter) const;

    // The chart as a whole file: SVG (width and height in millimetres), a one-page A4
    // landscape PDF, or a PNG of 2970 x 2100 pixels (254 dpi). Empty on failure.
    QByteArray Svg() const;
    // Whether Svg() draws anything: only with Qt Svg, which a Windows build may lack.
    static bool WritesSvg();
    QByteArray Pdf() const;
    QByteArray Png() const;

private:
    ConverterConfig m_config;
    QString m_source;
    QDate m_date;
};
