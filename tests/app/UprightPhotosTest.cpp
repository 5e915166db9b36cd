// Phone photos shown upright by a real reader: for each EXIF orientation, a
// document filled by a whole batch run with a photo stored turned or mirrored
// as a camera stores it (tests/support/Pictures.h: upright, its top edge red
// and its left edge blue), turned into a PDF by LibreOffice and into a page
// image by pdftoppm. Skipped when either is not installed.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/OutsidePrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace paperloom {
namespace {

using test::onPath;
using test::shellQuoted;
using test::Colour;

// ---- reading the page image ---------------------------------------------

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Colour> pixels;  // row by row
    Colour at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// A binary PPM (P6) of 8-bit samples, as pdftoppm writes it; an empty image,
// with the reason as a test failure, for anything else.
Image decodePpm(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    std::uint32_t width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();  // the one white-space character before the samples
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    if (!in || magic != "P6" || maximum != 255 || ppm.size() - start < std::size_t{width} * height * 3) {
        ADD_FAILURE() << "the page image is no whole 8-bit binary PPM";
        return {};
    }
    Image image{width, height, {}};
    image.pixels.reserve(std::size_t{width} * height);
    for (std::size_t at = start; image.pixels.size() < std::size_t{width} * height; at += 3)
        image.pixels.push_back(Colour{static_cast<std::uint8_t>(ppm[at]), static_cast<std::uint8_t>(ppm[at + 1]),
                                      static_cast<std::uint8_t>(ppm[at + 2])});
    return image;
}

bool isWhite(Colour c) { return c.red > 200 && c.green > 200 && c.blue > 200; }
bool isRed(Colour c) { return c.red > 180 && c.green < 90 && c.blue < 90; }
bool isBlue(Colour c) { return c.blue > 180 && c.red < 90 && c.green < 90; }

std::string describe(Colour c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// ---- the documents -------------------------------------------------------

// Runs one batch on a template placing the photo and copies the one document
// it writes to output/name.
void fillOne(const std::string& photo, const std::filesystem::path& output, const std::string& name) {
    test::Stage stage;
    std::filesystem::create_directory(stage.path("Result"));
    test::writePackage(stage.path("Offer.docx"), test::templateParts("<w:p><w:r><w:t>{{image}}</w:t></w:r></w:p>"));
    test::writePackage(stage.path(informationWorkbookName),
                       test::xlsxParts({{test::text("File")}, {test::text("Letter")}}));
    test::writeFile(stage.path("photo.jpg"), photo);
    stage.dialog.answers.push_back(stage.path("Offer.docx"));
    stage.dialog.answers.push_back(stage.path("photo.jpg"));
    paperloom::main(stage.platform);
    std::filesystem::copy_file(stage.path(test::fixedFolderFor("Offer.docx")) / "Letter - Offer.docx", output / name);
}

TEST(UprightPhotos, LibreOfficeShowsEachOrientationUpright) {
    if (!onPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (!onPath("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    test::TempDirectory folder;
    const std::filesystem::path out = folder.path() / "out";
    std::filesystem::create_directory(out);
    std::string files;
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        const std::string name = "orientation" + std::to_string(orientation) + ".docx";
        fillOne(test::markedPhoto(orientation), out, name);
        files += " " + shellQuoted(name);
    }
    const std::string profile = "file://" + (folder.path() / "profile").string();
    const std::string command = "cd " + shellQuoted(out.string()) + " && timeout 300 soffice " +
                                shellQuoted("-env:UserInstallation=" + profile) +
                                " --headless --convert-to pdf --outdir converted" + files + " >soffice.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << test::readFile(out / "soffice.log");

    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        // The first page at 96 dpi: the photo's pixels one to one.
        const std::filesystem::path pdf = out / "converted" / ("orientation" + std::to_string(orientation) + ".pdf");
        ASSERT_TRUE(std::filesystem::exists(pdf)) << test::readFile(out / "soffice.log");
        const std::filesystem::path image = out / ("page" + std::to_string(orientation));
        const std::string render = "pdftoppm -r 96 -f 1 -singlefile " + shellQuoted(pdf.string()) + " " +
                                   shellQuoted(image.string()) + " >" + shellQuoted((out / "pdftoppm.log").string()) +
                                   " 2>&1";
        ASSERT_EQ(std::system(render.c_str()), 0) << render << "\n" << test::readFile(out / "pdftoppm.log");
        const Image page = decodePpm(test::readFile(image.string() + ".ppm"));
        if (page.pixels.empty()) continue;
        // The photo is all that is on the page: the box of what is not white.
        std::uint32_t left = page.width, right = 0, top = page.height, bottom = 0;
        for (std::uint32_t y = 0; y < page.height; ++y)
            for (std::uint32_t x = 0; x < page.width; ++x)
                if (!isWhite(page.at(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_LE(left, right) << "nothing is drawn on the page";
        const std::uint32_t width = right - left + 1, height = bottom - top + 1;
        // Upright the photo is 48 x 64 pixels, its natural size at 96 dpi.
        EXPECT_NEAR(width, 48, 2);
        EXPECT_NEAR(height, 64, 2);
        const auto sample = [&](double across, double down) {
            return page.at(left + static_cast<std::uint32_t>(across * width),
                           top + static_cast<std::uint32_t>(down * height));
        };
        // The middle of the top row of blocks, of the left and right columns
        // below it, and of the bottom row.
        EXPECT_TRUE(isRed(sample(0.5, 1.0 / 16))) << "top: " << describe(sample(0.5, 1.0 / 16));
        EXPECT_TRUE(isBlue(sample(1.0 / 12, 0.5))) << "left: " << describe(sample(1.0 / 12, 0.5));
        EXPECT_TRUE(isWhite(sample(11.0 / 12, 0.5))) << "right: " << describe(sample(11.0 / 12, 0.5));
        EXPECT_TRUE(isWhite(sample(0.5, 15.0 / 16))) << "bottom: " << describe(sample(0.5, 15.0 / 16));
    }
}

} // namespace
} // namespace paperloom
