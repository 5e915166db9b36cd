// Names Windows keeps for devices: which file names stand for one, and the
// document names refused for it on Windows before anything is saved.

#include "generation/DocumentName.h"
#include "generation/WindowsDeviceName.h"
#include "tests/support/FailureMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace paperloom {
namespace {

TEST(WindowsDeviceNameTest, TheDeviceANameStandsFor) {
    struct Case {
        const char* name;
        std::optional<std::string> device;
    };
    const Case cases[] = {
        {"CON", "CON"},
        {"aux.txt - Offer.docx", "AUX"},
        {"nul. - Offer.docx", "NUL"},
        {"con .x - Offer.docx", "CON"},
        {"LPT1.report - Offer.docx", "LPT1"},
        {"Prn.docx", "PRN"},
        {"com9.tar.gz", "COM9"},
        {"lpt\xC2\xB9.docx", "LPT\xC2\xB9"},
        {"Com\xC2\xB3", "COM\xC2\xB3"},
        {"COM1   .docx", "COM1"},
        // Fine: the part before the first dot is something else.
        {"CON - Offer.docx", std::nullopt},
        {"AUX - Offer.docx", std::nullopt},
        {"Console.docx", std::nullopt},
        {" CON.docx", std::nullopt},
        {"COM0.docx", std::nullopt},
        {"COM10.docx", std::nullopt},
        {"LPT\xC2\xB4.docx", std::nullopt},
        {"COM", std::nullopt},
        {"NUL1.txt", std::nullopt},
        {".CON", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(windowsDeviceName(c.name), c.device) << c.name;
}

// The first value names the document "<value> - <template>": on Windows a
// value whose name would reach a device is refused like a slash, naming the
// sheet, row and column; elsewhere it is an ordinary name.
TEST(WindowsDeviceNameTest, ADocumentNamedLikeADeviceIsRefusedOnWindowsOnly) {
    const std::vector<std::string> tags = {"Name"};
    const auto sheet = std::make_shared<const std::string>("Members");
    for (const char* value : {"aux.txt", "nul.", "con .x", "LPT1.report"}) {
        const RowRecord row{0, 4, std::vector<ooxml::CellValue>{ooxml::CellValue(std::string(value))}, sheet};
#ifdef _WIN32
        const std::string device = *windowsDeviceName(std::string(value) + " - ");
        EXPECT_EQ(test::failureOf([&] { documentNameStem(tags, row); }),
                  "workbook 'InformationForPaperloom.xlsx', sheet 'Members', row 4, column 'Name': the document "
                  "name \"" + std::string(value) + "\" cannot be used: Windows reserves the name " + device +
                  " for a device. Change the value in that cell.");
#else
        EXPECT_EQ(documentNameStem(tags, row), value);
#endif
    }
    EXPECT_EQ(documentNameStem(tags, RowRecord{0, 5, std::vector<ooxml::CellValue>{ooxml::CellValue(std::string("CON"))}, sheet}), "CON");
}

} // namespace
} // namespace paperloom
