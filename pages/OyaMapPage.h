// The three thumb-shift kana map pages: no thumb key (index 0), left thumb key (1) and
// right thumb key (2) held.
#pragma once

#include <array>
#include <cstdint>

#include "model/ConfigImage.h"
#include "pages/PageDialog.h"

class COyaMapPage : public CPageDialog {
    Q_OBJECT
public:
    COyaMapPage(int mapIndex, QWidget* parent = nullptr);

    // Copies the page's 58 image bytes into the working copy, then refreshes the key faces;
    // with no image only refreshes.
    void LoadFromImage(const ConfigImage* image);
    // Copies all 58 bytes of the working copy into the image; nothing with no image.
    void StoreToImage(ConfigImage* image) const;

    int MapIndex() const { return m_mapIndex; }
    std::size_t ImageOffset() const { return kThumbMapOffset[static_cast<std::size_t>(m_mapIndex)]; }

    std::array<std::uint8_t, kThumbMapSize> m_workingCopy{};

private:
    void RefreshFaces();

    int m_mapIndex;
};
