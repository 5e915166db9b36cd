#pragma once

// The benchmark's workloads, generated from a fixed seed so every run and
// every machine gets the same bytes: a template, an information workbook and
// a picture per workload (a 120 x 60 PNG, or a photo-sized JPEG), and a
// large workbook on its own.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::bench {

struct WorkloadSpec {
    std::string name;
    std::size_t paragraphs = 0;   // body paragraphs holding text
    std::size_t rows = 0;         // data rows, one document each
    std::size_t tags = 0;         // workbook columns, each a tag in the template
    bool decorated = false;       // adds a table, a header and one "{{image}}" paragraph
    bool tagPerParagraph = false; // each paragraph a few words and one tag, every tag once
    std::size_t pictureKiB = 0;   // 0: the 120 x 60 PNG; else a 4000 x 3000 JPEG of about this size
    bool variedValues = false;    // people's names, values from empty to several hundred
                                  // characters, notes of several lines, numbers and dates
    std::size_t bodyRepeats = 1;  // the body (its paragraphs and table) written this many times over
    bool timeFirstDocument = false; // the benchmark reports how soon after the workbook is read
                                    // the first document is written
};

// small, medium, large, wide, the 10,000-row variants of medium and large,
// then many-tags (2,000 tags, each in a paragraph of its own) and
// many-tags-10k (10,000 such tags), then the user's job (a letter of about
// two pages with 15 tags, a header, a table and a phone photo) and values
// (a medium letter filled with values as people's workbooks hold them), and
// huge (a body of 2,000 paragraphs like the large letter's, thirteen times
// over: a main part of about 5 MB; 20 rows).
std::vector<WorkloadSpec> standardWorkloads();
// Small workloads for the smoke test: one of each template layout.
std::vector<WorkloadSpec> smokeWorkloads();

// The workload a variant is made from: its name without a "-10k" suffix.
// A variant shares its family's template seed.
std::string familyOf(const std::string& name);

inline constexpr const char* templateFileName = "template.docx";
// picture.png, or picture.jpg for a workload with a photo.
std::string pictureFileName(const WorkloadSpec& spec);

// Writes template.docx, InformationForPaperloom.xlsx and the picture into
// directory (made if needed).
void generateWorkload(const WorkloadSpec& spec, const std::filesystem::path& directory);

// A workbook of rows x columns data cells below a header row, of mixed kinds:
// text, integers, doubles, dates, truth values, and emptyPercent % empty
// cells outside the first column, which always holds a name.
void generateWorkbook(const std::filesystem::path& path, std::size_t rows, std::size_t columns,
                      std::size_t emptyPercent);

// A workbook of rows data rows below the header row headers, holding the
// values workload's values: a person's name in the first column, then text,
// numbers, dates, truth values and notes of several lines, one cell in ten
// empty. The same seedName gives the same cells.
void generateVariedWorkbook(const std::filesystem::path& path, const std::vector<std::string>& headers,
                            std::size_t rows, std::string_view seedName);

} // namespace paperloom::bench
