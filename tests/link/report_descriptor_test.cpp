// SPDX-License-Identifier: GPL-2.0-or-later
// Report lengths computed from report descriptors.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <stdexcept>
#include <vector>

#include "link/ReportDescriptor.h"

namespace {

// Places the descriptor at the very end of a readable page followed by an inaccessible
// one, so a read past its end crashes the test instead of passing unnoticed.
class GuardedBytes {
public:
    // Builds two adjacent pages, makes the second inaccessible and copies the bytes so that the
    // last one ends exactly at the boundary. A failed allocation throws, so a test cannot go on
    // with a null base.
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes)
    {
#ifdef _WIN32
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        // Protection works on whole pages, so the size comes from the system; a guessed size could
        // put the guard somewhere other than directly behind the data.
        m_page = info.dwPageSize;
        m_base = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, 2 * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        if (m_base == nullptr || !::VirtualProtect(m_base + m_page, m_page, PAGE_NOACCESS, &previous))
            throw std::runtime_error("cannot set up a guard page");
#else
        m_page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void* base = ::mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        m_base = static_cast<std::uint8_t*>(base);
        ::mprotect(m_base + m_page, m_page, PROT_NONE);
#endif
        // With 4096-byte pages and a 7-byte descriptor the data starts at offset 4089 and its last
        // byte sits at 4095. An empty descriptor puts the pointer on the guard page itself, so
        // even a one-byte read faults.
        m_data = m_base + m_page - bytes.size();
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(m_data, bytes.data(), bytes.size());
    }
    // MEM_RELEASE demands a size of 0 together with the original base, while munmap needs the full
    // two-page length.
    ~GuardedBytes()
    {
#ifdef _WIN32
        ::VirtualFree(m_base, 0, MEM_RELEASE);
#else
        ::munmap(m_base, 2 * m_page);
#endif
    }
    // The object owns its mapping; a copy would release the same pages a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    // Valid while this object lives. For an empty descriptor it is non-null but must not be read.
    const std::uint8_t* Data() const { return m_data; }

private:
    std::size_t m_page = 0;
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_data = nullptr;
};

struct DescriptorCase {
    // Becomes the suffix of the test name, so it must be unique in the table and use nothing but
    // letters, digits and underscores.
    const char* name;
    std::vector<std::uint8_t> descriptor;
    // Expected payload in bytes, without the report ID byte: the bits of one report are summed,
    // then rounded up. In the rounding case 8*4 + 1*3 + 1*6 = 41 bits, which makes 6 bytes.
    int input;
    // Tracked apart from input: in the report ID case the largest input, 12, and the largest
    // output, 6, both belong to ID 1, whose input total resumes after ID 2.
    int output;
};

// Short items used below: 0x75 Report Size, 0x95 Report Count, 0x85 Report ID,
// 0x81 Input, 0x91 Output, 0xB1 Feature, 0xA4 Push, 0xB4 Pop.
const DescriptorCase kCases[] = {
    {"EmptyDescriptor", {}, 0, 0},
    {"UnnumberedSixtyFourBothWays",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x95, 0x40, 0x91, 0x02, 0xC0},
     64, 64},
    {"MainItemsOfOneReportAddUpAndRoundToBytes",
     {0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x01, 0x95, 0x06, 0x81, 0x03},
     6, 0},
    {"FeatureItemsDoNotCount", {0x75, 0x08, 0x95, 0x40, 0xB1, 0x02, 0x95, 0x02, 0x91, 0x02}, 0, 2},
    {"LargestReportIdWins",
     {0x85, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x95, 0x06, 0x91, 0x02,  // ID 1: in 4, out 6
      0x85, 0x02, 0x95, 0x0A, 0x81, 0x02, 0x95, 0x03, 0x91, 0x02,              // ID 2: in 10, out 3
      0x85, 0x01, 0x95, 0x08, 0x81, 0x02},                                     // ID 1 again: in 4+8
     12, 6},
    {"PushPopRestoresSizeCountAndId",
     {0x75, 0x08, 0x95, 0x10, 0xA4, 0x85, 0x03, 0x75, 0x10, 0x95, 0x02, 0x91, 0x02, 0xB4, 0x81, 0x02},
     16, 4},
    {"PopWithoutPushIsIgnored", {0xB4, 0x75, 0x08, 0x95, 0x05, 0x81, 0x02}, 5, 0},
    {"FourByteDataItem", {0x75, 0x08, 0x97, 0x00, 0x01, 0x00, 0x00, 0x81, 0x02}, 256, 0},
    {"LongItemIsSkippedWhole",
     {0x75, 0x08, 0x95, 0x02, 0xFE, 0x03, 0x10, 0x95, 0x40, 0x81, 0x81, 0x02}, 2, 0},
    {"LongItemRunningPastTheEndStopsTheWalk", {0x75, 0x08, 0x95, 0x07, 0x81, 0x02, 0xFE, 0x20, 0x10, 0x91}, 7, 0},
    {"LongItemPrefixAtTheEnd", {0x75, 0x08, 0x95, 0x07, 0x81, 0x02, 0xFE}, 7, 0},
    {"TruncatedInsideAnItemKeepsWhatCameBefore", {0x75, 0x08, 0x95, 0x03, 0x91, 0x02, 0x95, 0x40, 0x81, 0x02, 0x26, 0xFF}, 64, 3},
    {"TruncatedBeforeTheMainItemsData", {0x75, 0x08, 0x95, 0x40, 0x81}, 0, 0},
};

class LinkReportDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(LinkReportDescriptorTest, GivesTheLargestPayloadOfEachType)
{
    const DescriptorCase& c = GetParam();
    // Must outlive the call below, which reads through the raw pointer.
    const GuardedBytes bytes(c.descriptor);
    const ReportLengths lengths = PayloadLengthsFromDescriptor(bytes.Data(), c.descriptor.size());
    EXPECT_EQ(lengths.input, c.input);
    EXPECT_EQ(lengths.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, LinkReportDescriptorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
