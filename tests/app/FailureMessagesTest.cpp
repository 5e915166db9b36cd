// The whole message the user sees for each way a run can fail, one row a
// way, each through the in-process batch run with a scripted dialog in a
// temporary working directory. A change of wording shows up here first.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "generation/TemplateFiller.h"
#include "platform/system/FileSystem.h"
#include "platform/util/Utf8Path.h"
#include "platform/util/Failure.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/GenerationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace paperloom {
namespace {

using test::paragraph;
using test::text;

// Puts the body into an otherwise complete .docx package. The default name is the one the loop in
// the first test queues as the chosen template, so a case that calls this without a name replaces
// the template that the run is about to open.
void writeTemplate(const test::Stage& stage, const std::string& bodyXml, const std::string& name = "Offer.docx") {
    test::writePackage(stage.path(name), test::templateParts(bodyXml));
}

// The first inner vector is the header row with the column names; data starts with the second,
// which the messages call row 2.
void writeWorkbook(const test::Stage& stage, const std::vector<std::vector<test::Cell>>& rows) {
    test::writePackage(stage.path(informationWorkbookName), test::xlsxParts(rows));
}

// A workbook whose first sheet holds sheetData as written, for cells the
// fixture builder does not make (dates as text, error values, odd numbers).
void writeWorkbookWithSheetData(const test::Stage& stage, const std::string& sheetData) {
    // The fixture supplies a complete package, and the loop then swaps the content of one part, so
    // the workbook still opens and a case fails because of its cells alone.
    std::vector<test::Part> parts = test::xlsxParts({});
    for (test::Part& part : parts) {
        // The name has to match the fixture's part exactly. Without a match the sheet would stay
        // empty and the case would end as a sheet without data rows.
        if (part.name == "xl/worksheets/sheet1.xml")
            part.content = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                           "<sheetData>" + sheetData + "</sheetData></worksheet>";
    }
    test::writePackage(stage.path(informationWorkbookName), parts);
}

// An inline-string cell.
std::string textCell(const std::string& reference, const std::string& value) {
    // The value goes into the XML as it stands, so a caller has to escape markup characters
    // itself. The reference has to agree with the row element around the cell.
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}

// "{dir}" in a message stands for the stage's folder with a trailing
// separator, "{cwd}" for the working directory as the program names it.
std::string expand(std::string message, const test::Stage& stage) {
    // Appending an empty name to a path is what gives the trailing separator, so '{dir}Offer.docx'
    // becomes the template's full path. The working directory is read at the time of the call, so
    // this must run while the stage is still in place.
    const std::pair<std::string, std::string> placeholders[] = {
        {"{dir}", utf8Path(stage.path(""))},
        {"{cwd}", utf8Path(std::filesystem::current_path())},
    };
    // The search resumes where the value was put in, not behind it. A value that contained its own
    // placeholder would therefore be expanded without end.
    for (const auto& [placeholder, value] : placeholders)
        for (std::size_t at = message.find(placeholder); at != std::string::npos; at = message.find(placeholder, at))
            message.replace(at, placeholder.size(), value);
    return message;
}

// Opens the message of the cases that blame a cell or a row of the first sheet; what follows is
// either ', cell B2' or ', row 2, column ...'.
const std::string sheetLocation = "workbook 'InformationForPaperloom.xlsx', sheet 'Sheet1'";
const std::string damagedWorkbookAdvice =
    "The file is damaged or was written by a faulty program; open it in Excel or LibreOffice Calc and save it again.";

TEST(FailureMessages, SayWhatFailedWhereAndWhatToDo) {
    // What the run appends to a row's document name: a separator and the template's file name, 13
    // characters together.
    const std::string extension = " - Offer.docx";
    // One unit more than a file name may hold once the extension is added. With the limit of 255
    // in the message this gives 255 + 1 - 13 = 243 letters, and 243 + 13 = 256, the length the
    // message reports. A name one letter shorter would fit.
    const std::string tooLongName(system::nameLengthLimit + 1 - extension.size(), 'b');
    // The word for the unit comes from the platform layer, so the expected text follows it. The
    // long names here are plain ASCII, so their counts are the same in bytes as in UTF-16 units.
    const std::string unit = system::nameLengthUnit;
    // With the 38 characters of " (Created at 05-03-21 (Time 14-07-09))": 268.
    const std::string longTemplate = std::string(225, 't') + ".docx";

    // One row of the table. The loop below first builds a run that would succeed, and arrange then
    // breaks one thing in it, so the message can be put down to that change.
    struct Case {
        const char* what;
        // Changes the stage from a template holding "Name", a workbook with
        // the column Name and the row Jane, and the template chosen.
        std::function<void(test::Stage&)> arrange;
        // Compared whole with the text of the failure, after expand has filled in the
        // placeholders.
        std::string message;
    };
    // The functions run later, one a stage, so those that need a long name capture a copy of it.
    const std::vector<Case> cases = {
        {"template choice cancelled",
         [](test::Stage& stage) {
             // The loop has already queued Offer.docx as an answer. It has to go first, or the run
             // would take it and get past the question that this case cancels.
             stage.dialog.answers.clear();
             stage.dialog.answers.push_back(std::nullopt);
         },
         "the template choice (\"Choose your file\") was cancelled; nothing was written. Run Paperloom again and "
         "choose a .docx template."},
        {"template is plain text",
         [](test::Stage& stage) { test::writeFile(stage.path("Offer.docx"), "plain text"); },
         "'{dir}Offer.docx' is not a zip package (it is truncated, damaged or not an Office file); save the "
         "document again from its Office program"},
        {"template is a workbook",
         [](test::Stage& stage) {
             // A sound package of the wrong kind: it opens as a zip, and the refusal comes from
             // the content type of its main part. It lies beside Offer.docx under its own name, so
             // the queued answer has to be changed too.
             test::writePackage(stage.path("Table.xlsx"), test::xlsxParts({{text("Name")}}));
             stage.dialog.answers.clear();
             stage.dialog.answers.push_back(stage.path("Table.xlsx"));
         },
         "'{dir}Table.xlsx' is not a readable .docx document: its main part xl/workbook.xml has the content type "
         "'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml' (a spreadsheet), not that "
         "of a Word document; choose a .docx, .docm, .dotx or .dotm file"},
        {"template's main part is not well-formed",
         [](test::Stage& stage) { writeTemplate(stage, "<w:p><w:r><w:t>Name</w:t></w:p>"); },
         "'{dir}Offer.docx' is not a readable .docx document: word/document.xml is not well-formed XML "
         "(mismatched tag at line 2)"},
        {"workbook missing",
         [](test::Stage& stage) { std::filesystem::remove(stage.path(informationWorkbookName)); },
         "the information workbook \"InformationForPaperloom.xlsx\" is not in the working folder '{cwd}', where "
         "Paperloom was started. Put it in that folder under exactly this name and run again."},
        {"workbook is not a zip",
         [](test::Stage& stage) { test::writeFile(stage.path(informationWorkbookName), "Name\nJane\n"); },
         "'InformationForPaperloom.xlsx' is not a zip package (it is truncated, damaged or not an Office file); "
         "save the document again from its Office program"},
        {"workbook is a Word document",
         [](test::Stage& stage) {
             // The reverse mix-up: a Word package under the workbook's name passes the zip check
             // and fails later, because it holds no worksheet.
             test::writePackage(stage.path(informationWorkbookName), test::templateParts(paragraph({"Name"})));
         },
         "workbook 'InformationForPaperloom.xlsx' holds no worksheet (only chart sheets or none at all); put the "
         "table on a worksheet, make it the first one and save the workbook again."},
        {"date that is no date",
         [](test::Stage& stage) {
             // The cell type d marks a date written as ISO 8601 text. The value has the right
             // shape, but 2023 is no leap year, so 29 February does not exist; a check of the
             // pattern alone would let it through.
             writeWorkbookWithSheetData(stage, "<row r=\"1\">" + textCell("A1", "Name") + textCell("B1", "Due") +
                                                   "</row><row r=\"2\">" + textCell("A2", "Jane") +
                                                   "<c r=\"B2\" t=\"d\"><v>2023-02-29</v></c></row>");
         },
         sheetLocation + ", cell B2: the date '2023-02-29' is not an ISO 8601 date, time or date-time such as "
                         "2024-03-01, 13:45:00 or 2024-03-01T13:45:00. " + damagedWorkbookAdvice},
        {"number too large to read",
         [](test::Stage& stage) {
             // A cell without a type is a number. 1e400 is well-formed but lies beyond the largest
             // double, about 1.8e308, so it overflows when converted.
             writeWorkbookWithSheetData(stage, "<row r=\"1\">" + textCell("A1", "Name") + textCell("B1", "Amount") +
                                                   "</row><row r=\"2\">" + textCell("A2", "Jane") +
                                                   "<c r=\"B2\"><v>1e400</v></c></row>");
         },
         sheetLocation + ", cell B2: the number '1e400' is too large to be read. Enter a smaller number."},
        {"formula error naming the document",
         [](test::Stage& stage) {
             // Row 2 is left out on purpose of the numbering: the data row is the second in the
             // XML but carries r="3", and the message has to name row 3, as the user sees it. The
             // error text is refused for its slash, like any other name holding one.
             writeWorkbookWithSheetData(stage, "<row r=\"1\">" + textCell("A1", "Name") + "</row><row r=\"3\">" +
                                                   "<c r=\"A3\" t=\"e\"><v>#DIV/0!</v></c></row>");
         },
         sheetLocation + ", row 3, column 'Name': the document name \"#DIV/0!\" holds a slash, which a file name "
                         "may not hold. Remove it from that cell."},
        {"number naming the document",
         [](test::Stage& stage) { writeWorkbook(stage, {{text("Name")}, {test::number("3")}}); },
         sheetLocation + ", row 2, column 'Name': the first column must hold text to name the document, found a "
                         "number. Enter the document's name there as text."},
        {"value XML cannot hold",
         [](test::Stage& stage) {
             // The document gets its name from the File column, so the bad value sits in a column
             // that goes into the text. In a workbook string _x0007_ is the escape for the control
             // character U+0007, which XML 1.0 cannot hold even as a character reference.
             writeTemplate(stage, paragraph({"Dear Greeting"}));
             writeWorkbook(stage, {{text("File"), text("Greeting")}, {text("Jane"), text("ring_x0007_")}});
         },
         sheetLocation + ", row 2, column 'Greeting': the value holds U+0007, a character a Word document cannot "
                         "hold. Remove it from that cell."},
        {"picture choice cancelled",
         [](test::Stage& stage) {
             // The {{image}} in the template is what leads to a second question. The queue then
             // holds Offer.docx for the template and an empty answer for the picture.
             writeTemplate(stage, paragraph({"Name {{image}}"}));
             stage.dialog.answers.push_back(std::nullopt);
         },
         "the picture choice (\"Choose image file:\") was cancelled, so the template's {{image}} has no picture. Run "
         "Paperloom again and choose a picture file, or remove {{image}} from the template."},
        {"document name too long",
         [tooLongName](test::Stage& stage) { writeWorkbook(stage, {{text("Name")}, {text(tooLongName)}}); },
         sheetLocation + ", row 2, column 'Name': the file system refused the document name '" + tooLongName +
             extension + "' as too long: it is 256 " + unit + " long, and a name may hold at most 255 " + unit +
             " (some file systems take fewer). Shorten the value in that cell."},
        {"Result folder missing",
         [](test::Stage& stage) { std::filesystem::remove(stage.path("Result")); },
         "the \"Result\" folder is missing from the working directory, so there is nowhere to put the documents. "
         "Make a folder named Result beside InformationForPaperloom.xlsx and run again."},
        {"result folder already made this second",
         [](test::Stage& stage) {
             // The stage's clock stands still, so the folder name the run will choose is known
             // beforehand and can be taken before it starts.
             std::filesystem::create_directory(stage.path(test::fixedFolderFor("Offer.docx")));
         },
         "the result folder \"Result/Offer.docx (Created at 05-03-21 (Time 14-07-09))\" already exists: a run on a "
         "template of the same name started within the same second. Nothing was written; wait a second and run "
         "again."},
        {"Result is a file",
         [](test::Stage& stage) {
             // The folder is still empty here, so a plain remove is enough; the name has to be
             // free before a file can take it.
             std::filesystem::remove(stage.path("Result"));
             test::writeFile(stage.path("Result"), "");
         },
         "the \"Result\" in the working directory is a file, not a folder, so there is nowhere to put the "
         "documents. Rename or remove that file, make a folder named Result beside InformationForPaperloom.xlsx "
         "and run again."},
        {"template name too long for the result folder",
         [longTemplate](test::Stage& stage) {
             // The template's own name is 225 + 5 = 230 long and can still be written to disk.
             // With the 38 characters added it comes to 268, over 255, so the failure appears at
             // the result folder. The advice in the message is 255 - 38 = 217.
             writeTemplate(stage, paragraph({"Name"}), longTemplate);
             stage.dialog.answers.clear();
             stage.dialog.answers.push_back(stage.path(longTemplate));
         },
         "the result folder's name is the template's name '" + longTemplate + "' plus 38 characters, 268 " + unit +
             " in all, and the file system refused it as too long (a name may hold at most 255 " + unit +
             "). Nothing was written; shorten the template's name to at most 217 " + unit + " and run again."},
#ifndef _WIN32
        {"Result is a link to nothing",
         [](test::Stage& stage) {
             // A symbolic link can be made without its target existing, which gives the state left
             // behind when a drive is not connected.
             std::filesystem::remove(stage.path("Result"));
             std::filesystem::create_directory_symlink("/media/usb-stick/Result", stage.path("Result"));
         },
         "the \"Result\" in the working directory is a link to the folder '/media/usb-stick/Result', which does not "
         "exist, so there is nowhere to put the documents. Make that folder (or connect the drive that holds it), "
         "or replace the link: make a folder named Result beside InformationForPaperloom.xlsx and run again."},
        {"Result is a link to a file",
         [](test::Stage& stage) {
             std::filesystem::remove(stage.path("Result"));
             // The target is relative and resolves beside the link, to the template, which is a
             // file. The message quotes the target as stored in the link, not as a full path.
             std::filesystem::create_symlink("Offer.docx", stage.path("Result"));
         },
         "the \"Result\" in the working directory is a link to 'Offer.docx', which is not a folder, so there is "
         "nowhere to put the documents. Replace the link: make a folder named Result beside "
         "InformationForPaperloom.xlsx and run again."},
#endif
    };
    // Everything up to arrange makes a run that would succeed with one row, Jane.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each case, so neither files nor queued answers carry over to the next
        // one.
        test::Stage stage;
        std::filesystem::create_directory(stage.path("Result"));
        test::writeFile(stage.path("Donate Now.url"), "[InternetShortcut]\nURL=https://example.invalid/\n");
        writeTemplate(stage, paragraph({"Name"}));
        writeWorkbook(stage, {{text("Name")}, {text("Jane")}});
        // Queued before arrange runs, so that a case can either clear this answer or add the one
        // for the picture after it.
        stage.dialog.answers.push_back(stage.path("Offer.docx"));
        c.arrange(stage);

        // The run and the expansion both need the stage, since it owns the folder that the paths
        // in the message point to.
        EXPECT_EQ(test::failureOf([&] { paperloom::main(stage.platform); }), expand(c.message, stage));
        // Checks that the run asked for every answer in the queue. When the workbook is missing,
        // for example, Offer.docx must be used up, so the template has to be chosen before that
        // failure is reported.
        EXPECT_TRUE(stage.dialog.answers.empty());
    }
}

// A sheet without data rows is no failure: the run makes an empty result
// folder and ends as usual.
TEST(FailureMessages, NoneForASheetWithoutDataRows) {
    // Two ways to have no data: a sheet without any rows, and one with just the header. The trace
    // prints the number of rows, 0 or 1, to tell them apart.
    const std::vector<std::vector<std::vector<test::Cell>>> sheets = {{}, {{text("Name")}}};
    for (const auto& rows : sheets) {
        SCOPED_TRACE(rows.size());
        test::Stage stage;
        std::filesystem::create_directory(stage.path("Result"));
        test::writeFile(stage.path("Donate Now.url"), "[InternetShortcut]\nURL=https://example.invalid/\n");
        writeTemplate(stage, paragraph({"Name"}));
        writeWorkbook(stage, rows);
        stage.dialog.answers.push_back(stage.path("Offer.docx"));

        EXPECT_NO_THROW(paperloom::main(stage.platform));
        // The fixed clock gives the folder's name, so it can be listed without searching Result.
        EXPECT_TRUE(stage.list(test::fixedFolderFor("Offer.docx")).empty());
    }
}

} // namespace
} // namespace paperloom
