// Whole batch runs in a temporary working directory: the result folder, one
// document per row, the picture dialog, the end-of-run prompt, and what each
// failure leaves on disk.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/util/Utf8Path.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/FailureMessage.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace paperloom {
namespace {

using ooxml::WordDocument;
using test::empty;
using test::number;
using test::paragraph;
using test::text;

class BatchRun : public ::testing::Test {
public:  // the failure cases arrange the stage through a reference
    test::Stage stage;

    void SetUp() override {
        std::filesystem::create_directory(stage.path("Result"));
        test::writeFile(stage.path("Donate Now.url"), "[InternetShortcut]\nURL=https://example.invalid/\n");
        test::writeFile(stage.path("picture.png"), test::pngBytes());
    }

    void writeTemplate(const std::string& bodyXml) {
        test::writePackage(stage.path("Offer.docx"), test::docxParts(bodyXml));
    }
    void writeWorkbook(const std::vector<std::vector<test::Cell>>& rows) {
        test::writePackage(stage.path(informationWorkbookName), test::xlsxParts(rows));
    }
    void answerTemplate() { stage.dialog.answers.push_back(stage.path("Offer.docx")); }

    std::string folder() const { return test::fixedFolderFor("Offer.docx"); }
    bool promptRan() const {
        return !stage.browser.addresses.empty() && std::filesystem::exists(stage.path("Support Us.url"));
    }
    bool promptUntouched() const {
        return stage.browser.addresses.empty() && std::filesystem::exists(stage.path("Donate Now.url"));
    }

    // Runs the batch expecting a failure whose message holds every part.
    void expectFailure(const std::vector<std::string>& parts) {
        try {
            paperloom::main(stage.platform);
            ADD_FAILURE() << "the run did not fail";
        } catch (const Failure& failure) {
            for (const std::string& part : parts)
                EXPECT_NE(std::string(failure.what()).find(part), std::string::npos) << failure.what();
        }
    }
};

TEST_F(BatchRun, WritesOneDocumentPerRowAndAsksForThePictureOnce) {
    writeTemplate(paragraph({"Dear Name, you owe Amount."}) + paragraph({"{{image}}"}));
    writeWorkbook({{text("File"), text("\xC2\xA0 Name "), text("Amount")},
                   {text("Jane"), text("Jane Doe"), number("12.5")},
                   {text("Bob"), text("Bob Roe"), empty()},
                   {text("Jane"), text("Jane Poe"), number("7")}});
    answerTemplate();
    stage.dialog.answers.push_back(stage.path("picture.png"));

    paperloom::main(stage.platform);

    EXPECT_EQ(stage.dialog.titles, (std::vector<std::string>{templateDialogTitle, imageDialogTitle}));
    EXPECT_EQ(stage.list("Result"), std::vector<std::string>{"Offer.docx (Created at 05-03-21 (Time 14-07-09))"});
    EXPECT_EQ(stage.list(folder()),
              (std::vector<std::string>{"Bob - Offer.docx", "Jane - Offer (2).docx", "Jane - Offer.docx"}));
    const std::pair<const char*, const char*> expected[] = {
        {"Jane - Offer.docx", "Dear Jane Doe, you owe 12.5."},
        {"Bob - Offer.docx", "Dear Bob Roe, you owe ."},
        {"Jane - Offer (2).docx", "Dear Jane Poe, you owe 7"},  // 7 or 7.0, as the reader types it
    };
    for (const auto& [name, start] : expected) {
        SCOPED_TRACE(name);
        const std::filesystem::path saved = stage.path(folder()) / name;
        WordDocument document = WordDocument::open(saved);
        EXPECT_EQ(document.runText(0, 0).rfind(start, 0), 0u) << document.runText(0, 0);
        EXPECT_EQ(test::countOf(test::readEntry(saved, "word/document.xml"), "<w:drawing"), 1u);
    }
    EXPECT_TRUE(promptRan());
}

TEST_F(BatchRun, WithoutRowsMakesAnEmptyFolderAndStillEndsWithThePrompt) {
    writeTemplate(paragraph({"{{image}} Name"}));
    writeWorkbook({{text("Name")}});
    answerTemplate();

    paperloom::main(stage.platform);

    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{templateDialogTitle});
    EXPECT_TRUE(std::filesystem::is_directory(stage.path(folder())));
    EXPECT_TRUE(stage.list(folder()).empty());
    EXPECT_TRUE(promptRan());
}

TEST_F(BatchRun, NeverAsksForAPictureWithoutTheMarker) {
    writeTemplate(paragraph({"Name"}) + paragraph({"{{ima", "ge}}"}));
    writeWorkbook({{text("Name")}, {text("A")}, {text("B")}});
    answerTemplate();
    paperloom::main(stage.platform);
    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{templateDialogTitle});
    EXPECT_EQ(stage.list(folder()), (std::vector<std::string>{"A - Offer.docx", "B - Offer.docx"}));
}

// The parts of an OpenDocument package, as LibreOffice saves one: mimetype first.
std::vector<test::Part> openDocumentParts(const std::string& mimetype) {
    return {{"mimetype", mimetype},
            {"content.xml", R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )"
                            R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>)"},
            {"META-INF/manifest.xml", R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest )"
                                      R"(xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>)"}};
}

// Failures before the result folder exists write nothing at all.
TEST_F(BatchRun, StopsBeforeWritingAnythingWhenTheRunCannotStart) {
    struct Case {
        const char* what;
        std::function<void(BatchRun&)> arrange;
        std::vector<std::string> expectedInMessage;
    };
    const Case cases[] = {
        {"template choice cancelled",
         [](BatchRun& run) { run.stage.dialog.answers.push_back(std::nullopt); },
         {"cancelled", templateDialogTitle}},
        {"template is not a .docx",
         [](BatchRun& run) {
             test::writeFile(run.stage.path("Offer.docx"), "plain text");
             std::filesystem::remove(run.stage.path(informationWorkbookName));  // never reached
             run.answerTemplate();
         },
         {"Offer.docx"}},
        {"the information workbook chosen as the template",
         [](BatchRun& run) {
             run.stage.dialog.answers.push_back(run.stage.path("Result/../InformationForPaperloom.xlsx"));
         },
         {"you chose the information workbook \"InformationForPaperloom.xlsx\" in the template dialog; choose "
          "the Word template (.docx) instead"}},
        {"template saved as OpenDocument text",
         [](BatchRun& run) {
             test::writePackage(run.stage.path("Offer.docx"), openDocumentParts("application/vnd.oasis.opendocument.text"));
             run.answerTemplate();
         },
         {"Offer.docx' is an OpenDocument text document (.odt), not a Word document; open it in LibreOffice "
          "Writer, save it as Word .docx"}},
        {"template is an OpenDocument text template",
         [](BatchRun& run) {
             test::writePackage(run.stage.path("Offer.ott"),
                                openDocumentParts("application/vnd.oasis.opendocument.text-template"));
             run.stage.dialog.answers.push_back(run.stage.path("Offer.ott"));
         },
         {"Offer.ott' is an OpenDocument text template (.ott), not a Word document", "save it as Word .docx"}},
        {"template is an OpenDocument spreadsheet",
         [](BatchRun& run) {
             test::writePackage(run.stage.path("Offer.docx"),
                                openDocumentParts("application/vnd.oasis.opendocument.spreadsheet"));
             run.answerTemplate();
         },
         {"is an OpenDocument spreadsheet (.ods), not a Word document; choose the Word template (.docx)"}},
        {"workbook saved as OpenDocument spreadsheet",
         [](BatchRun& run) {
             test::writePackage(run.stage.path(informationWorkbookName),
                                openDocumentParts("application/vnd.oasis.opendocument.spreadsheet"));
             run.answerTemplate();
         },
         {"workbook 'InformationForPaperloom.xlsx' is an OpenDocument spreadsheet (.ods), not an Excel "
          "workbook; open it in LibreOffice Calc and save it as Excel .xlsx"}},
        {"template does not exist",
         [](BatchRun& run) { run.stage.dialog.answers.push_back(run.stage.path("Missing.docx")); },
         {"Missing.docx"}},
        {"workbook missing",
         [](BatchRun& run) {
             std::filesystem::remove(run.stage.path(informationWorkbookName));
             run.answerTemplate();
         },
         {std::string("the information workbook \"") + informationWorkbookName + "\" is not in the working folder '" +
              std::filesystem::current_path().string() +
              "', where Paperloom was started. Put it in that folder under exactly this name"}},
        {"workbook unreadable",
         [](BatchRun& run) {
             test::writeFile(run.stage.path(informationWorkbookName), "not a zip");
             run.answerTemplate();
         },
         {informationWorkbookName}},
        {"Result folder missing",
         [](BatchRun& run) {
             std::filesystem::remove(run.stage.path("Result"));
             run.answerTemplate();
         },
         {"Result", "folder", "missing"}},
        {"result folder already made this second",
         [](BatchRun& run) {
             std::filesystem::create_directory(run.stage.path(run.folder()));
             run.answerTemplate();
         },
         {"already exists", "wait a second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(stage.path("Result"));
        std::filesystem::create_directory(stage.path("Result"));
        writeTemplate(paragraph({"Name"}));
        writeWorkbook({{text("Name")}, {text("Jane")}});
        c.arrange(*this);

        const bool hadResult = std::filesystem::exists(stage.path("Result"));
        const auto resultBefore = hadResult ? stage.list("Result") : std::vector<std::string>{};

        expectFailure(c.expectedInMessage);

        EXPECT_EQ(std::filesystem::exists(stage.path("Result")), hadResult);
        if (hadResult) {
            EXPECT_EQ(stage.list("Result"), resultBefore);
            for (const std::string& name : resultBefore) EXPECT_TRUE(stage.list("Result/" + name).empty());
        }
        EXPECT_TRUE(promptUntouched());
        EXPECT_TRUE(stage.dialog.answers.empty());
    }
}

// A template, picture or workbook that is not a regular file is refused
// before it is read, naming it and what was expected: a folder gave a memory
// error and a named pipe blocked the run for ever.
TEST_F(BatchRun, RefusesInputsThatAreNotRegularFiles) {
    enum class Input { templateFile, picture, workbook };
    struct Case {
        const char* what;
        Input input;
        bool pipe;  // a named pipe, else a folder
        std::string expected;
    };
    std::vector<Case> cases = {
        {"template folder", Input::templateFile, false, "is a folder; expected a .docx document file"},
        {"picture folder", Input::picture, false, "is a folder; expected a picture file"},
        {"workbook folder", Input::workbook, false, "is a folder; expected an Office Open XML file"},
    };
#ifndef _WIN32
    cases.push_back({"template pipe", Input::templateFile, true, "is a named pipe (FIFO); expected a .docx"});
    cases.push_back({"picture pipe", Input::picture, true, "is a named pipe (FIFO); expected a picture file"});
    cases.push_back({"workbook pipe", Input::workbook, true, "is a named pipe (FIFO); expected an Office"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDirectory inputs;  // the odd input, out of the way of the others
        const std::filesystem::path odd =
            c.input == Input::workbook ? stage.path(informationWorkbookName) : inputs.path() / "input.docx";
        std::filesystem::remove(odd);
#ifndef _WIN32
        if (c.pipe) {
            ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0);
        }
#endif
        if (!c.pipe) std::filesystem::create_directory(odd);
        writeTemplate(paragraph({"Name {{image}}"}));
        if (c.input != Input::workbook) writeWorkbook({{text("Name")}, {text("Jane")}});
        stage.dialog.answers.push_back(c.input == Input::templateFile ? odd : stage.path("Offer.docx"));
        if (c.input == Input::picture) stage.dialog.answers.push_back(odd);

        const std::string named = c.input == Input::workbook ? informationWorkbookName : utf8Path(odd);
        expectFailure({"'" + named + "' " + c.expected});

        stage.dialog.answers.clear();
        std::filesystem::remove_all(odd);
        std::filesystem::remove_all(stage.path("Result"));
        std::filesystem::create_directory(stage.path("Result"));
    }
}

TEST_F(BatchRun, AFailingRowKeepsTheEarlierDocumentsAndSkipsThePrompt) {
    writeTemplate(paragraph({"Name"}));
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}, {number("3")}, {text("Ann")}});
    answerTemplate();

    expectFailure({"row 4", "column 'Name'", "text"});

    EXPECT_EQ(stage.list(folder()), (std::vector<std::string>{"Bob - Offer.docx", "Jane - Offer.docx"}));
    EXPECT_TRUE(promptUntouched());
}

// The documents are all saved when the marker's rename fails: the message says so first.
TEST_F(BatchRun, AMarkerThatCannotBeRenamedFailsAfterSayingTheDocumentsWereWritten) {
    writeTemplate(paragraph({"Name"}));
    // A folder in the way: rename(2) does not put a file in place of a folder.
    std::filesystem::create_directories(stage.path("Support Us.url/kept"));
    struct Case {
        std::vector<std::vector<test::Cell>> rows;
        std::string written;
    };
    const Case cases[] = {
        {{{text("Name")}, {text("Jane")}, {text("Bob")}}, "all 2 documents were written to '" + folder() + "'; "},
        {{{text("Name")}, {text("Jane")}}, "the one document was written to '" + folder() + "'; "},
        {{{text("Name")}}, "the workbook has no data rows, so the result folder '" + folder() + "' stays empty; "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(stage.path("Result"));
        std::filesystem::create_directory(stage.path("Result"));
        writeWorkbook(c.rows);
        answerTemplate();
        const std::string message = test::failureOf([&] { paperloom::main(stage.platform); });
        const std::string start = c.written + "then the donation page was opened, but its marker could not be "
                                              "renamed (cannot rename 'Donate Now.url' to 'Support Us.url': ";
        const std::string end = "). Rename \"Donate Now.url\" to \"Support Us.url\" yourself, or delete it; until "
                                "then the page opens again after every completed run.";
        EXPECT_TRUE(message.starts_with(start) && message.ends_with(end)) << message;
        EXPECT_EQ(stage.list(folder()).size(), c.rows.size() - 1);
        EXPECT_TRUE(std::filesystem::exists(stage.path("Donate Now.url")));
    }
}

TEST(InformationWorkbook, TrimsHeadersAndPadsShortRows) {
    test::Stage stage;
    test::writePackage(stage.path(informationWorkbookName),
                       test::xlsxParts({{text(" Name\t"), text("\xE2\x80\x83" "City\xC2\xA0"), text("Zip")},
                                        {text("Jane"), text("Rome")},
                                        {text("Bob")}}));
    const Table table = getExcelFile();
    EXPECT_EQ(table.tags, (std::vector<std::string>{"Name", "City", "Zip"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[1].position, 1u);
    EXPECT_EQ(table.rows[1].sheetRow, 3u);
    ASSERT_EQ(table.rows[1].values.size(), 3u);
    EXPECT_EQ(table.rows[1].value(1), ooxml::CellValue(std::string("Bob")));
    EXPECT_EQ(table.rows[1].value(3), ooxml::CellValue(ooxml::Missing{}));
}

TEST(BatchRunNames, FolderNameAndFileName) {
    test::Stage stage;
    std::filesystem::create_directory(stage.path("Result"));
    stage.clock.time = {2009, 12, 1, 0, 0, 5};
    EXPECT_EQ(createFolder(stage.platform, "Offer.docx"), "Result/Offer.docx (Created at 01-12-09 (Time 00-00-05))");
    EXPECT_TRUE(std::filesystem::is_directory(stage.path("Result/Offer.docx (Created at 01-12-09 (Time 00-00-05))")));

    const std::pair<const char*, const char*> names[] = {
        {"C:\\Users\\jane\\Offer.docx", "Offer.docx"},
        {"/home/jane/Offer.docx", "Offer.docx"},
        {"/home/jane\\odd/Offer v2.docx", "Offer v2.docx"},
        {"Offer.docx", "Offer.docx"},
        {"folder/", ""},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(getFileName(path), name) << path;
}

} // namespace
} // namespace paperloom
