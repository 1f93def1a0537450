#include "pages/OyaMapPage.h"

#include <algorithm>

COyaMapPage::COyaMapPage(int mapIndex, QWidget* parent) : CPageDialog(1022, parent), m_mapIndex(mapIndex)
{
    setObjectName(QStringLiteral("132"));
    m_workingCopy = g_defaultThumbMaps[static_cast<std::size_t>(m_mapIndex)];
    RefreshFaces();
}

void COyaMapPage::LoadFromImage(const ConfigImage* image)
{
    if (image) {
        const auto* first = image->data() + ImageOffset();
        std::copy(first, first + kThumbMapSize, m_workingCopy.begin());
    }
    RefreshFaces();
}

void COyaMapPage::StoreToImage(ConfigImage* image) const
{
    if (!image)
        return;
    std::copy(m_workingCopy.begin(), m_workingCopy.end(), image->data() + ImageOffset());
}

void COyaMapPage::RefreshFaces() {}
