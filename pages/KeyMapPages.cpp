#include "pages/KeyMapPages.h"

#include "model/KeyTable.h"

namespace {
CKeyMapPageBase::Share ShareOf(std::initializer_list<std::pair<int, int>> ranges)
{
    CKeyMapPageBase::Share share;
    for (auto [first, last] : ranges)
        for (int d = first; d <= last; ++d)
            share.set(static_cast<std::size_t>(d));
    return share;
}

// A share slot starts with the usage code of the key row carrying its device key code,
// or 0 where no key carries it.
std::uint8_t RowUsage(std::size_t deviceCode)
{
    const KeyEntry* row = KeyRowForDeviceCode(static_cast<std::uint8_t>(deviceCode));
    return row ? row->usage : 0x00;
}
}  // namespace

CKeyMapPageBase::CKeyMapPageBase(int firstTrackedId, const Share& share, QWidget* parent)
    : CPageDialog(firstTrackedId, parent), m_share(share)
{
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        m_workingCopy[d] = m_share.test(d) ? RowUsage(d) : kAbsentSlot;
}

void CKeyMapPageBase::LoadFromImage(const ConfigImage* image)
{
    if (!image)
        return;
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (m_share.test(d))
            m_workingCopy[d] = (*image)[kKeyRemapOffset + d];
}

ConfigImage* CKeyMapPageBase::StoreToImage(ConfigImage* image) const
{
    if (!image)
        return image;
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (m_share.test(d))
            (*image)[kKeyRemapOffset + d] = m_workingCopy[d];
    return image;
}

CKeyMapPageBase::Share CKeyMap1Page::MainBlockShare()
{
    return ShareOf({{0x00, 0x35}, {0x41, 0x41}, {0x49, 0x49}, {0x4C, 0x4C}, {0x52, 0x5A}, {0x5C, 0x5C},
                    {0x67, 0x68}, {0x6A, 0x6A}, {0x6F, 0x6F}, {0x72, 0x72}});
}

CKeyMap1Page::CKeyMap1Page(QWidget* parent) : CKeyMapPageBase(1021, MainBlockShare(), parent)
{
    setObjectName(QStringLiteral("103"));
    m_workingCopy[0x72] = 0x29;  // 取消 starts as ESC, not as its own (Cancel)
}

// The extended block's slots, less the four main-block keys (CTRL, SHIFT, ALT, 英字) that
// only the main key block page edits: a store of this page can never undo their edits.
CKeyMapPageBase::Share CKeyMap2Page::ExtendedBlockShare()
{
    Share share = ShareOf({{0x00, 0x00}, {0x36, 0x54}, {0x5B, 0x66}, {0x69, 0x6E}, {0x70, 0x71}, {0x73, 0x83}});
    for (int d : {0x52, 0x53, 0x5C, 0x6A})
        share.reset(static_cast<std::size_t>(d));
    return share;
}

CKeyMap2Page::CKeyMap2Page(QWidget* parent) : CKeyMapPageBase(1021, ExtendedBlockShare(), parent)
{
    setObjectName(QStringLiteral("104"));
}

void CKeyMap2Page::ApplyKeyboardType(std::uint8_t type)
{
    auto enable = [this](int first, int last, bool on) {
        for (int id = first; id <= last; ++id)
            if (QWidget* button = Control(id))
                button->setEnabled(on);
    };
    const bool tenKey = type == 1 || type == 2;
    enable(1033, 1040, tenKey);
    enable(1050, 1067, tenKey);
    enable(1073, 1078, type == 2);
}
