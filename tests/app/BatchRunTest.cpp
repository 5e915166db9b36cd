// Whole batch runs on the in-memory file system: the result folder, one
// document per row, the picture dialog, the end-of-run prompt, and exactly
// what each run, and each failure, leaves behind.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "platform/util/Utf8Path.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/FailureMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace paperloom {
namespace {

using ooxml::WordDocument;
using test::empty;
using test::number;
using test::paragraph;
using test::text;
using Operation = test::MemoryFileSystem::Operation;

// Fixture for whole runs. A test puts a template and a workbook on the stage, queues the dialog
// answers, calls paperloom::main on stage.platform and then looks at what the stage recorded.
// GoogleTest builds a new fixture object for each TEST_F, so nothing carries over between tests,
// but the cases of a table share one object and have to clear it themselves.
class BatchRun : public ::testing::Test {
public:  // the failure cases arrange the stage through a reference
    test::MemoryStage stage;

    // Gives a run what it needs besides template and workbook: the Result folder to write under,
    // the marker file the prompt renames, and a picture to choose. Files arranged this way do not
    // show up in made(), which is why tests can expect made() to be empty after a run that wrote
    // nothing.
    void SetUp() override {
        stage.fileSystem.addDirectory("Result");
        stage.fileSystem.addFile("Donate Now.url", "[InternetShortcut]\nURL=https://example.invalid/\n");
        stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
    }
    // Back to the state SetUp made, for a table's next case.
    void reset() {
        // The file system is replaced first, since SetUp fills whichever one is in place. Faults,
        // refused characters and switched-off abilities go with the old one. The clock is not
        // touched, so folder() names the same folder in each case.
        stage.fileSystem = test::MemoryFileSystem();
        stage.dialog = test::ScriptedFileDialog();
        stage.browser = test::RecordingBrowserLauncher();
        SetUp();
    }

    // The body goes in as raw XML, normally a chain of paragraph() results. Adding another
    // Offer.docx later takes this one's place, which the failure tables rely on.
    void writeTemplate(const std::string& bodyXml) {
        stage.fileSystem.addFile("Offer.docx", test::zipParts(test::templateParts(bodyXml)));
    }
    // The first inner vector is the header row and each later one a data row, so rows[1] ends up
    // as row 2 of the sheet, the number that messages quote.
    void writeWorkbook(const std::vector<std::vector<test::Cell>>& rows) {
        stage.fileSystem.addFile(informationWorkbookName, test::zipParts(test::xlsxParts(rows)));
    }
    // The dialog hands out its answers in the order they were queued and a run asks for the
    // template first, so call this before queueing a picture.
    void answerTemplate() { stage.dialog.answers.push_back("Offer.docx"); }

    // Holds just for a template named Offer.docx and the stage's unchanged clock, because both the
    // template's name and the time are part of the folder's name.
    std::string folder() const { return test::fixedFolderFor("Offer.docx"); }
    // The prompt has two effects, opening the page and renaming the marker, and this wants both.
    // It is not the opposite of promptUntouched: when the page opens but the rename fails, both
    // return false.
    bool promptRan() const {
        return !stage.browser.addresses.empty() && stage.fileSystem.files.count("Support Us.url");
    }
    bool promptUntouched() const {
        return stage.browser.addresses.empty() && stage.fileSystem.files.count("Donate Now.url");
    }
    // A saved document, opened from the bytes the run wrote.
    WordDocument saved(const std::string& name) const {
        const std::string path = folder() + "/" + name;
        return WordDocument::fromBytes(stage.fileSystem.contentOf(path), path);
    }
    // The raw XML, for counting elements such as drawings that the text of a run does not show.
    std::string savedMainPart(const std::string& name) const {
        const std::string path = folder() + "/" + name;
        return ooxml::ZipPackage::fromBytes(stage.fileSystem.contentOf(path), path).read("word/document.xml");
    }

    // Runs the batch expecting a failure whose message holds every part.
    void expectFailure(const std::vector<std::string>& parts) {
        // Parts are matched as substrings, in no particular order. Only Failure is caught, so an
        // exception of another type reaches GoogleTest and fails the test there. ADD_FAILURE
        // records without throwing, so it cannot be mistaken for the expected exception.
        try {
            paperloom::main(stage.platform);
            ADD_FAILURE() << "the run did not fail";
        } catch (const Failure& failure) {
            for (const std::string& part : parts)
                EXPECT_NE(std::string(failure.what()).find(part), std::string::npos) << failure.what();
        }
    }
};

// The first column names the documents, and its second "Jane" has to get a name of its own instead
// of replacing the first. The empty Amount must vanish from the text and not leave the tag behind.
TEST_F(BatchRun, WritesOneDocumentPerRowAndAsksForThePictureOnce) {
    writeTemplate(paragraph({"Dear Name, you owe Amount."}) + paragraph({"{{image}}"}));
    // The Name header is wrapped in a no-break space (C2 A0 in UTF-8) and plain spaces. It must
    // still match the bare word Name in the template, so trimming has to cover more than ASCII
    // blanks.
    writeWorkbook({{text("File"), text("\xC2\xA0 Name "), text("Amount")},
                   {text("Jane"), text("Jane Doe"), number("12.5")},
                   {text("Bob"), text("Bob Roe"), empty()},
                   {text("Jane"), text("Jane Poe"), number("7")}});
    answerTemplate();
    stage.dialog.answers.push_back("picture.png");

    paperloom::main(stage.platform);

    // Three rows need the picture, yet its dialog title may appear just once, after the
    // template's.
    EXPECT_EQ(stage.dialog.titles, (std::vector<std::string>{templateDialogTitle, imageDialogTitle}));
    // The folder, the three documents and the renamed marker; no temporary is left.
    EXPECT_EQ(stage.fileSystem.made(),
              (std::vector<std::string>{"Result/Offer.docx (Created at 05-03-21 (Time 14-07-09))/",
                                        folder() + "/Bob - Offer.docx", folder() + "/Jane - Offer (2).docx",
                                        folder() + "/Jane - Offer.docx", "Support Us.url"}));
    const std::pair<const char*, const char*> expected[] = {
        {"Jane - Offer.docx", "Dear Jane Doe, you owe 12.5."},
        {"Bob - Offer.docx", "Dear Bob Roe, you owe ."},
        {"Jane - Offer (2).docx", "Dear Jane Poe, you owe 7"},  // 7 or 7.0, as the reader types it
    };
    for (const auto& [name, start] : expected) {
        SCOPED_TRACE(name);
        WordDocument document = saved(name);
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // It lets "7" and "7.0" both pass for the last row.
        EXPECT_EQ(document.runText(0, 0).rfind(start, 0), 0u) << document.runText(0, 0);
        EXPECT_EQ(test::countOf(savedMainPart(name), "<w:drawing"), 1u);
    }
    EXPECT_TRUE(promptRan());
}

// The template does hold the picture marker, but with a header row alone there is no document to
// put a picture in, so the picture dialog must stay closed. The result folder is made all the
// same.
TEST_F(BatchRun, WithoutRowsMakesAnEmptyFolderAndStillEndsWithThePrompt) {
    writeTemplate(paragraph({"{{image}} Name"}));
    writeWorkbook({{text("Name")}});
    answerTemplate();

    paperloom::main(stage.platform);

    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{templateDialogTitle});
    EXPECT_EQ(stage.fileSystem.made(), (std::vector<std::string>{folder() + "/", "Support Us.url"}));
    EXPECT_TRUE(promptRan());
}

TEST_F(BatchRun, NeverAsksForAPictureWithoutTheMarker) {
    // The second paragraph spells the marker across two runs, "{{ima" and "ge}}". Split like that
    // it does not count as the marker, so no picture is asked for.
    writeTemplate(paragraph({"Name"}) + paragraph({"{{ima", "ge}}"}));
    writeWorkbook({{text("Name")}, {text("A")}, {text("B")}});
    answerTemplate();
    paperloom::main(stage.platform);
    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{templateDialogTitle});
    EXPECT_EQ(stage.list(folder()), (std::vector<std::string>{"A - Offer.docx", "B - Offer.docx"}));
}

// The parts of an OpenDocument package, as LibreOffice saves one: mimetype first.
std::vector<test::Part> openDocumentParts(const std::string& mimetype) {
    // The kinds of OpenDocument file differ here in the mimetype part alone; the other two parts
    // are always the same bare roots. The kind named in a message therefore has to come from
    // mimetype, not from the file's extension: a package called Offer.docx can be reported as .odt
    // or .ods.
    return {{"mimetype", mimetype},
            {"content.xml", R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )"
                            R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>)"},
            {"META-INF/manifest.xml", R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest )"
                                      R"(xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>)"}};
}

// Failures before the result folder exists write nothing at all.
TEST_F(BatchRun, StopsBeforeWritingAnythingWhenTheRunCannotStart) {
    // Each arrange starts from a stage on which the run would succeed and spoils it, so the
    // message can be traced to that change. The expected strings are pieces of the message, not
    // the whole of it.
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
             // With the workbook gone as well, a message about Offer.docx shows that the template
             // is examined before the workbook is looked for.
             run.stage.fileSystem.files["Offer.docx"] = "plain text";
             run.stage.fileSystem.files.erase(informationWorkbookName);  // never reached
             run.answerTemplate();
         },
         {"Offer.docx"}},
        {"the information workbook chosen as the template",
         [](BatchRun& run) {
             // The path reaches the workbook by a detour through Result, so comparing the whole
             // answer with informationWorkbookName would miss it. The message still has to give
             // the plain file name.
             run.stage.dialog.answers.push_back("Result/../InformationForPaperloom.xlsx");
         },
         {"you chose the information workbook \"InformationForPaperloom.xlsx\" in the template dialog; choose "
          "the Word template (.docx) instead"}},
        {"template saved as OpenDocument text",
         [](BatchRun& run) {
             run.stage.fileSystem.addFile("Offer.docx", test::zipParts(openDocumentParts("application/vnd.oasis.opendocument.text")));
             run.answerTemplate();
         },
         {"Offer.docx' is an OpenDocument text document (.odt), not a Word document; open it in LibreOffice "
          "Writer, save it as Word .docx"}},
        {"template is an OpenDocument text template",
         [](BatchRun& run) {
             run.stage.fileSystem.addFile(
                 "Offer.ott", test::zipParts(openDocumentParts("application/vnd.oasis.opendocument.text-template")));
             // The sound Offer.docx stays on the stage; the run must go by the answer and report
             // Offer.ott.
             run.stage.dialog.answers.push_back("Offer.ott");
         },
         {"Offer.ott' is an OpenDocument text template (.ott), not a Word document", "save it as Word .docx"}},
        {"template is an OpenDocument spreadsheet",
         [](BatchRun& run) {
             run.stage.fileSystem.addFile(
                 "Offer.docx", test::zipParts(openDocumentParts("application/vnd.oasis.opendocument.spreadsheet")));
             run.answerTemplate();
         },
         {"is an OpenDocument spreadsheet (.ods), not a Word document; choose the Word template (.docx)"}},
        {"workbook saved as OpenDocument spreadsheet",
         [](BatchRun& run) {
             run.stage.fileSystem.addFile(
                 informationWorkbookName, test::zipParts(openDocumentParts("application/vnd.oasis.opendocument.spreadsheet")));
             run.answerTemplate();
         },
         {"workbook 'InformationForPaperloom.xlsx' is an OpenDocument spreadsheet (.ods), not an Excel "
          "workbook; open it in LibreOffice Calc and save it as Excel .xlsx"}},
        {"template does not exist",
         [](BatchRun& run) { run.stage.dialog.answers.push_back("Missing.docx"); },
         {"cannot open the document 'Missing.docx'"}},
        {"workbook missing",
         [](BatchRun& run) {
             run.stage.fileSystem.files.erase(informationWorkbookName);
             run.answerTemplate();
         },
         {std::string("the information workbook \"") + informationWorkbookName + "\" is not in the working folder '/home/jane/letters', where Paperloom was started. Put it in that folder under exactly this name"}},
        {"workbook saved with a hidden second extension",
         [](BatchRun& run) {
             run.stage.fileSystem.files.erase(informationWorkbookName);
             // Two files carry the right name plus a second extension, and the message names the
             // .txt one, which comes first in byte order. Both hold filler, and the hint is
             // expected nonetheless.
             run.stage.fileSystem.addFile("InformationForPaperloom.xlsx.xlsx", "bytes");
             run.stage.fileSystem.addFile("InformationForPaperloom.xlsx.txt", "bytes");
             run.answerTemplate();
         },
         {"is not in the working folder '/home/jane/letters', but a file named \"InformationForPaperloom.xlsx.txt\" "
          "is: Windows hides known extensions, so the name may look right in Explorer. Rename that file to exactly "
          "InformationForPaperloom.xlsx and run again."}},
        {"workbook unreadable",
         [](BatchRun& run) {
             run.stage.fileSystem.files[informationWorkbookName] = "not a zip";
             run.answerTemplate();
         },
         {informationWorkbookName}},
        {"workbook written without the results of its formulas",
         [](BatchRun& run) {
             // A2 has a formula but an empty v element, where a spreadsheet program would have
             // stored the result. The run must stop and point at the cell; taking it for an empty
             // cell would lose the value unnoticed.
             run.stage.fileSystem.addFile(
                 informationWorkbookName,
                 test::zipParts(test::xlsxParts(
                     test::sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
                                    R"(<row r="2"><c r="A2"><f>"Ja"&amp;"ne"</f><v></v></c></row>)"),
                     test::sharedStringsXml({}), test::stylesXml({}))));
             run.answerTemplate();
         },
         {"workbook 'InformationForPaperloom.xlsx', sheet 'Sheet1', cell A2: the cell holds a formula whose "
          "result is not stored", "Open the workbook in Excel or LibreOffice Calc and save it"}},
        {"Result folder missing",
         [](BatchRun& run) {
             run.stage.fileSystem.directories.erase("Result");
             run.answerTemplate();
         },
         {"Result", "folder", "missing"}},
        {"result folder already made this second",
         [](BatchRun& run) {
             // The clock stands still, so the run arrives at exactly this folder name. Names are
             // exact to the second, hence the advice to wait one.
             run.stage.fileSystem.addDirectory(run.folder());
             run.answerTemplate();
         },
         {"already exists", "wait a second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        writeTemplate(paragraph({"Name"}));
        writeWorkbook({{text("Name")}, {text("Jane")}});
        // Must come after the working template and workbook are written, since most cases
        // overwrite or erase one of them.
        c.arrange(*this);

        expectFailure(c.expectedInMessage);

        EXPECT_TRUE(stage.fileSystem.made().empty());
        EXPECT_TRUE(promptUntouched());
        // Every case queues one answer, so an empty queue shows that the template dialog was
        // opened before the run failed, even where the fault lies with the workbook or the Result
        // folder.
        EXPECT_TRUE(stage.dialog.answers.empty());
    }
}

// Each input is read as what it is, so that a wrong one is named with what
// was expected: here a folder stands where each should be (the file system's
// own refusals of folders and pipes are tested with it).
TEST_F(BatchRun, NamesEachInputThatIsNoFileWithWhatWasExpected) {
    struct Case {
        const char* what;
        std::string folderName;
        std::string expected;
    };
    const Case cases[] = {
        {"template", "Offer.docx", "'Offer.docx' is a folder; expected a .docx document file"},
        {"picture", "picture.png", "the picture 'picture.png' is a folder; expected a picture file (PNG, JPEG, GIF, "
                                   "BMP or TIFF)"},
        {"workbook", informationWorkbookName,
         "'InformationForPaperloom.xlsx' is a folder; expected an Office Open XML file (.docx, .xlsx)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // The marker is needed so that the picture case gets as far as reading picture.png.
        writeTemplate(paragraph({"Name {{image}}"}));
        writeWorkbook({{text("Name")}, {text("Jane")}});
        // The file has to go before a folder can take its name. The picture answer below is queued
        // in all three cases, though a run that fails on the template or the workbook stops before
        // asking for it.
        stage.fileSystem.files.erase(c.folderName);
        stage.fileSystem.addDirectory(c.folderName);
        answerTemplate();
        stage.dialog.answers.push_back("picture.png");

        expectFailure({c.expected});
        // Only the picture is read once the result folder is made.
        EXPECT_EQ(stage.fileSystem.made(),
                  c.folderName == "picture.png" ? std::vector<std::string>{folder() + "/"} : std::vector<std::string>{});
    }
}

// A read or a write that fails part-way through the run: the message says
// what failed, the documents saved before stay, and nothing half-written is
// left, neither under the document's name nor as a temporary.
TEST_F(BatchRun, AFailedReadOrWriteKeepsTheWholeDocumentsAndLeavesNoPartOne) {
    const std::string jane = folder() + "/Jane - Offer.docx";
    const std::string bob = folder() + "/Bob - Offer.docx";
    // The message is compared whole, and made lists exactly what may remain, so a forgotten
    // temporary fails the case just as a lost document does.
    struct Case {
        const char* what;
        std::function<void(test::MemoryFileSystem&)> arrange;
        std::string message;
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {"the template read again for the second row",
         [](test::MemoryFileSystem& fs) {
             // The last argument picks which matching call fails. Two reads of the template
             // succeed by the time Jane's document is saved, so the third is the one for Bob, and
             // made holds the folder and Jane's file.
             fs.failAt(Operation::readFile, "Offer.docx",
                       "cannot read the document 'Offer.docx' (Input/output error); check that the file is readable", 3);
         },
         "cannot read the document 'Offer.docx' (Input/output error); check that the file is readable",
         {folder() + "/", jane}},
        // Read once, for the first row: the run's documents share it.
        {"the picture read",
         [](test::MemoryFileSystem& fs) {
             fs.failAt(Operation::readFile, "picture.png", "cannot read the picture 'picture.png' (Stale file handle)");
         },
         "cannot read the picture 'picture.png' (Stale file handle)", {folder() + "/"}},
        {"the result folder",
         [&](test::MemoryFileSystem& fs) {
             fs.failAt(Operation::makeDirectory, folder(), "cannot make the folder: Read-only file system");
         },
         "cannot make the folder: Read-only file system", {}},
        {"the second document's temporary",
         [](test::MemoryFileSystem& fs) {
             // The empty path stands for any path, as the test does not know the temporary's name.
             // Each document is first written to one new file, so the second such write belongs to
             // Bob's.
             fs.failAt(Operation::writeNewFile, "", "cannot write the temporary (No space left on device)", 2);
         },
         // The saved path as the system writes it: a backslash before the name on Windows.
         "cannot save '" + utf8Path(pathFromUtf8(folder()) / "Bob - Offer.docx") +
             "': cannot write the temporary (No space left on device)",
         {folder() + "/", jane}},
        {"the second document's rename into place",
         [&](test::MemoryFileSystem& fs) {
             // The fault is tied to the name being renamed to, so Jane's rename goes through. By
             // then Bob's temporary is fully written, and the expected list requires it to be
             // removed again.
             fs.failAt(Operation::renameNoReplace, bob, "cannot rename the temporary (Input/output error)");
         },
         "cannot rename the temporary (Input/output error)", {folder() + "/", jane}},
        {"the second document's rename onto its free name where there is neither a no-replace rename nor links",
         [](test::MemoryFileSystem& fs) {
             // With both abilities off, the run has to fall back on the replacing rename. It
             // happens once per document, so the second call is Bob's.
             fs.hasNoReplaceRename = false;
             fs.hasHardLinks = false;
             fs.failAt(Operation::renameReplacing, "", "cannot rename the temporary onto the name (Input/output error)", 2);
         },
         "cannot rename the temporary onto the name (Input/output error)", {folder() + "/", jane}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        writeTemplate(paragraph({"Dear Name {{image}}"}));
        // Ann comes after the row that fails. Her document appears in no expected list, because
        // the run must stop at the fault and not go on to later rows.
        writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}, {text("Ann")}});
        answerTemplate();
        stage.dialog.answers.push_back("picture.png");
        // Armed last, when the stage is complete, so that the fault meets the run's own calls;
        // reset would have discarded a fault set earlier.
        c.arrange(stage.fileSystem);

        EXPECT_EQ(test::failureOf([&] { paperloom::main(stage.platform); }), c.message);

        EXPECT_EQ(stage.fileSystem.made(), c.made);
        // Where Jane's document should have survived, it must also be whole. Taking the marker out
        // of "Dear Name {{image}}" leaves the first run as "Dear Jane ", with the space that stood
        // before the marker.
        if (std::count(c.made.begin(), c.made.end(), jane) != 0) {
            EXPECT_EQ(saved("Jane - Offer.docx").runText(0, 0), "Dear Jane ");
        }
        EXPECT_TRUE(promptUntouched());
    }
}

// Rows are counted as on the sheet, from 1 with the header included: Jane is row 2, Bob row 3 and
// the number row 4. The first column names the document and must be text, so the number is an
// error, and Ann's row is not reached.
TEST_F(BatchRun, AFailingRowKeepsTheEarlierDocumentsAndSkipsThePrompt) {
    writeTemplate(paragraph({"Name"}));
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}, {number("3")}, {text("Ann")}});
    answerTemplate();

    expectFailure({"row 4", "column 'Name'", "text"});

    EXPECT_EQ(stage.fileSystem.made(), (std::vector<std::string>{folder() + "/", folder() + "/Bob - Offer.docx",
                                                                  folder() + "/Jane - Offer.docx"}));
    EXPECT_TRUE(promptUntouched());
}

// The documents are all saved when the marker's rename fails: the message says so first.
TEST_F(BatchRun, AMarkerThatCannotBeRenamedFailsAfterSayingTheDocumentsWereWritten) {
    writeTemplate(paragraph({"Name"}));
    // A folder in the way: a rename does not put a file in place of a folder.
    stage.fileSystem.addDirectory("Support Us.url/kept");
    // The message opens differently for several documents, for one and for none, so the table has
    // one case for each.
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
        // Only the file system is emptied here. The dialog and the browser keep what earlier cases
        // recorded, so a check on titles or addresses added to this loop would see the sum of the
        // cases so far.
        stage.fileSystem.files.clear();
        stage.fileSystem.directories.clear();
        SetUp();
        stage.fileSystem.addDirectory("Support Us.url/kept");
        writeTemplate(paragraph({"Name"}));
        writeWorkbook(c.rows);
        answerTemplate();
        const std::string message = test::failureOf([&] { paperloom::main(stage.platform); });
        // Start and end are fixed and the system's own reason between them is left open, so its
        // wording is not tied down here.
        const std::string start = c.written + "then the donation page was opened, but its marker could not be "
                                              "renamed (cannot rename 'Donate Now.url' to 'Support Us.url': ";
        const std::string end = "). Rename \"Donate Now.url\" to \"Support Us.url\" yourself, or delete it; until "
                                "then the page opens again after every completed run.";
        EXPECT_TRUE(message.starts_with(start) && message.ends_with(end)) << message;
        // One row is the header, so 3, 2 and 1 rows must leave 2, 1 and 0 documents, none of them
        // lost to the failed rename.
        EXPECT_EQ(stage.list(folder()).size(), c.rows.size() - 1);
        EXPECT_TRUE(stage.fileSystem.files.count("Donate Now.url"));
    }
}

// A FAT or exFAT drive refuses : " < > | * ? in names, answering "no such
// file" (exfat-fuse) or "invalid argument" (the kernel's vfat): the message
// names the cell or the template, the character and the drive's rule.
TEST_F(BatchRun, ANameTheDriveRefusesNamesTheCellOrTheTemplateAndTheDrivesRule) {
    // "Q&A: 2024?" holds two refused characters, ':' and '?'. The message names the first one in
    // the name and then lists the whole set, so that the user can remove them all at once.
    const std::string rule =
        "the drive holding Result does not allow ':' in names, as Windows does not. Such drives (FAT and exFAT: "
        "most USB sticks and memory cards) refuse : \" < > | * ? in names";
    const std::string cell = "workbook 'InformationForPaperloom.xlsx', sheet 'Sheet1', row 2, column 'Name'";
#ifdef _WIN32
    // Windows itself refuses these characters: the name is checked before any file is made.
    const std::string rowMessage = cell + ": the document name \"Q&A: 2024?\" holds the character :, which a file "
                                          "name may not hold. Remove it from that cell.";
#else
    // Here the full file name is quoted, with " - Offer.docx" added, because the refusal comes
    // when the document is put in place. The Windows text quotes the cell's value alone.
    const std::string rowMessage = cell + ": the document name 'Q&A: 2024? - Offer.docx' holds ':', and " + rule +
                                   "; remove them from that cell, or run Paperloom in a folder on another drive.";
#endif
    // The template's name becomes part of the result folder's name, so a refused character in it
    // already stops the making of the folder, before any row is handled.
    const std::string templateMessage = "cannot make the result folder: the template's name 'Offer: 2024.docx' "
                                        "holds ':', and " + rule +
                                        "; rename the template without them and run again. Nothing was written.";
    // firstValue is put into the sheet's XML as it stands, so its ampersand is escaped there,
    // while the message shows the plain "&".
    struct Case {
        const char* what;
        const char* firstValue; // as the workbook's XML holds it
        const char* templateName;
        const char* reason;
        bool renamesWithoutReplacing; // exfat-fuse has neither that nor links
        std::string message;
    };
    // Both places a bad name can come from are paired with both answers a drive may give. The
    // message must be the same for either answer, since neither mentions the character.
    const Case cases[] = {
        {"first value, no such file", "Q&amp;A: 2024?", "Offer.docx", "No such file or directory", false, rowMessage},
        {"first value, invalid argument", "Q&amp;A: 2024?", "Offer.docx", "Invalid argument", true, rowMessage},
        {"template, no such file", "Jane", "Offer: 2024.docx", "No such file or directory", false, templateMessage},
        {"template, invalid argument", "Jane", "Offer: 2024.docx", "Invalid argument", true, templateMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        stage.fileSystem.refusedCharacters = ":\"<>|*?";
        stage.fileSystem.refusedNameReason = c.reason;
        stage.fileSystem.hasNoReplaceRename = c.renamesWithoutReplacing;
        stage.fileSystem.hasHardLinks = c.renamesWithoutReplacing;
        // The stage accepts this file even though its name holds a refused character; what counts
        // is the refusal of names the run itself makes. writeTemplate cannot be used, as it always
        // writes Offer.docx.
        stage.fileSystem.addFile(c.templateName, test::zipParts(test::templateParts(paragraph({"Dear Name"}))));
        writeWorkbook({{text("Name")}, {text(c.firstValue)}});
        stage.dialog.answers.push_back(c.templateName);

        EXPECT_EQ(test::failureOf([&] { paperloom::main(stage.platform); }), c.message);
        // Nothing is left but the result folder the row's document was to go to.
        const bool folderMade = std::string(c.templateName) == "Offer.docx";
        EXPECT_EQ(stage.fileSystem.made(), folderMade ? std::vector<std::string>{folder() + "/"} : std::vector<std::string>{});
    }
}

// The README's table of how values are written is what a run writes: for
// each of its rows, a workbook of cells of that kind fills one paragraph per
// example the row shows (in backticks in its second column).
TEST_F(BatchRun, TheReadmesValueTableIsWhatTheProgramWrites) {
    struct Cell {
        const char* formatCode;  // a custom number format, or null for numFmtId
        int numFmtId;
        const char* type;        // the t attribute, or null for a number
        // The stored text of the v element. Dates and times are day counts whose fraction is the
        // time: .395833333336 of 24 hours is 9:30, and 1.25 days are 30 hours, which [h] shows
        // without starting again at 24.
        const char* value;
    };
    struct Row {
        // The defaults let a README row without examples be written as {}, and leave the
        // separators to be named only where they matter.
        Row(std::vector<Cell> examples = {}, NumberSeparators locale = {})
            : cells(std::move(examples)), separators(std::move(locale)) {}
        std::vector<Cell> cells;  // one per example
        NumberSeparators separators;
    };
    const NumberSeparators german{",", "."};
    // Keys are the README's first column letter for letter, backticks included. Rewording a row
    // there fails this test until the key is changed to match.
    const std::map<std::string, Row> rows = {
        {"date (with or without a time)", {{{nullptr, 14, nullptr, "44260.75"}}}},
        {"whole number", {{{nullptr, 0, nullptr, "42"}}}},
        {"decimal number", {{{nullptr, 0, nullptr, "3.5"}, {nullptr, 0, nullptr, "-0.25"}, {nullptr, 0, nullptr, "1E16"}}}},
        {"money (formatted as `\"$\"#,##0.00` or `#,##0.00 [$€-407]`)",
         {{{"\"$\"#,##0.00", 0, nullptr, "1945.6"}, {"#,##0.00 [$€-407]", 0, nullptr, "1945.6"}}}},
        {"percentage (formatted as `0.00%` or `0.0%`)", {{{nullptr, 10, nullptr, "0.05"}, {"0.0%", 0, nullptr, "0.075"}}}},
        {"fixed decimals, grouping (formatted as `0.00`, `#,##0`)",
         {{{nullptr, 2, nullptr, "2.675"}, {nullptr, 3, nullptr, "12500"}}}},
        {"the same with German separators",
         {{{"\"$\"#,##0.00", 0, nullptr, "1945.6"}, {"0.0%", 0, nullptr, "0.075"}, {nullptr, 3, nullptr, "12500"}},
          german}},
        {"truth value", {{{nullptr, 0, "b", "1"}, {nullptr, 0, "b", "0"}}}},
        {"time of day (a cell formatted as a time only, such as 9:30 or 9:30 AM)",
         {{{nullptr, 20, nullptr, "44260.395833333336"}}}},
        {"duration (formatted as `[h]:mm`)", {{{"[h]:mm", 0, nullptr, "1.25"}}}},
        {"empty cell", {}},
        {"text", {}},
    };

    // Reads the real README from disk, not from the in-memory file system.
    const std::string readme = test::readFile(PAPERLOOM_README);
    const std::size_t section = readme.find("## How values are written");
    ASSERT_NE(section, std::string::npos) << "the README has no section on how values are written";
    // If this is the README's last section, end is npos. The count passed to substr is then far
    // too large, and substr cuts it to what is left of the text.
    const std::size_t end = readme.find("\n## ", section + 1);
    std::istringstream lines(readme.substr(section, end - section));
    std::size_t checked = 0;
    for (std::string line; std::getline(lines, line);) {
        // Keeps table rows only. The column titles are skipped by name, and a rule line such as
        // |---|---| because no space follows its first bar.
        if (line.rfind("| ", 0) != 0 || line.rfind("| Cell |", 0) == 0) continue;
        // For "| text | ..." the first " | " is at 6, so kind is the 4 characters from position 2,
        // "text", and the second column starts at 9. A first column that itself held " | " would
        // be cut short.
        const std::size_t bar = line.find(" | ");
        const std::string kind = line.substr(2, bar - 2);
        const std::string writtenAs = line.substr(bar + 3);
        std::vector<std::string> examples;
        // Takes the text between each pair of backticks in turn, so the backticks in a README row
        // must be paired.
        for (std::size_t open = writtenAs.find('`'); open != std::string::npos;) {
            const std::size_t close = writtenAs.find('`', open + 1);
            examples.push_back(writtenAs.substr(open + 1, close - open - 1));
            open = writtenAs.find('`', close + 1);
        }
        SCOPED_TRACE(kind);
        const auto row = rows.find(kind);
        ASSERT_TRUE(row != rows.end()) << "a README row this test does not know";
        // Examples and cells are matched by position, so their counts have to agree before either
        // is indexed.
        ASSERT_EQ(row->second.cells.size(), examples.size());
        // Counted before the rows without examples are skipped, because the total at the end is
        // compared with all the rows of the table.
        ++checked;
        if (examples.empty()) continue;

        // Header Name, T01, T02...; one data row, Jane and the cells.
        std::string header = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c>)";
        std::string data = R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Jane</t></is></c>)";
        std::string numberFormats;
        // Format 0 is what a cell without an s attribute gets, here the header and Jane. It shifts
        // the examples by one: example i uses format i + 1.
        std::string cellFormats = R"(<xf numFmtId="0"/>)";
        std::string body;
        for (std::size_t i = 0; i < examples.size(); ++i) {
            const Cell& cell = row->second.cells[i];
            // One letter per column, starting after Name in A, which is enough for up to 25
            // examples.
            const std::string column(1, static_cast<char>('B' + i));
            const std::string tag = "T0" + std::to_string(i + 1);
            header += "<c r=\"" + column + "1\" t=\"inlineStr\"><is><t>" + tag + "</t></is></c>";
            int id = cell.numFmtId;
            if (cell.formatCode) {
                // Ids below 164 are kept for built-in formats, so custom ones start there. Adding
                // i keeps them distinct within a workbook.
                id = static_cast<int>(164 + i);
                std::string code;
                // The code goes inside a double-quoted attribute, so its own quotes must be
                // escaped: "$" becomes &quot;$&quot;. Left bare, they would end the attribute
                // early.
                for (const char c : std::string(cell.formatCode)) code += c == '"' ? std::string("&quot;") : std::string(1, c);
                numberFormats += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
            }
            cellFormats += "<xf numFmtId=\"" + std::to_string(id) + "\" applyNumberFormat=\"1\"/>";
            data += "<c r=\"" + column + "2\" s=\"" + std::to_string(i + 1) + "\"" +
                    (cell.type ? std::string(" t=\"") + cell.type + "\"" : std::string()) + "><v>" + cell.value +
                    "</v></c>";
            body += paragraph({tag});
        }
        // Needed for each README row: with the clock standing still, the next run would otherwise
        // find its result folder already made and refuse to start.
        reset();
        writeTemplate(paragraph({"Name"}) + body);
        stage.fileSystem.addFile(
            informationWorkbookName,
            test::zipParts(test::xlsxParts(test::sheetXml(header + "</row>" + data + "</row>"), test::sharedStringsXml({}),
                                           test::stylesXml("<numFmts>" + numberFormats + "</numFmts><cellXfs>" +
                                                           cellFormats + "</cellXfs>"))));
        answerTemplate();
        const system::FixedLocale locale(row->second.separators);
        // Built by hand to change the locale alone. Dialog, file system, clock and browser are
        // still the stage's, so saved() finds what this run wrote.
        Platform platform{stage.dialog, stage.fileSystem, stage.clock, stage.browser, locale};
        paperloom::main(platform);

        const WordDocument document = saved("Jane - Offer.docx");
        // Paragraph 0 holds Name, so the tag of example i sits in paragraph i + 1.
        for (std::size_t i = 0; i < examples.size(); ++i) EXPECT_EQ(document.runText(i + 1, 0), examples[i]);
    }
    EXPECT_EQ(checked, rows.size()) << "a row of this test is no longer in the README";
}

TEST(InformationWorkbook, TrimsHeadersAndPadsShortRows) {
    test::MemoryFileSystem fileSystem;
    // The City header has an em space (E2 80 83) in front and a no-break space behind. Its literal
    // is split after \x83 because the C of City is a hex digit and would be read as part of the
    // escape.
    fileSystem.addFile(informationWorkbookName,
                       test::zipParts(test::xlsxParts({{text(" Name\t"), text("\xE2\x80\x83" "City\xC2\xA0"), text("Zip")},
                                                       {text("Jane"), text("Rome")},
                                                       {text("Bob")}})));
    const Table table = getExcelFile(fileSystem, system::cLocale());
    EXPECT_EQ(table.tags, (std::vector<std::string>{"Name", "City", "Zip"}));
    ASSERT_EQ(table.rows.size(), 2u);
    // position counts data rows from 0, while sheetRow counts rows of the sheet from 1 with the
    // header included. Bob, the second data row, is therefore 1 and 3.
    EXPECT_EQ(table.rows[1].position, 1u);
    EXPECT_EQ(table.rows[1].sheetRow, 3u);
    // Bob's row stores a single cell but is filled up to the three headers. value() counts columns
    // from 1, and a cell that was not there reads as Missing, not as an empty string.
    ASSERT_EQ(table.rows[1].values.size(), 3u);
    EXPECT_EQ(table.rows[1].value(1), ooxml::CellValue(std::string("Bob")));
    EXPECT_EQ(table.rows[1].value(3), ooxml::CellValue(ooxml::Missing{}));
}

TEST(BatchRunNames, FolderNameAndFileName) {
    test::MemoryStage stage;
    stage.fileSystem.addDirectory("Result");
    // Year, month, day, hour, minute, second. Single digits check the padding: day 1 of month 12
    // in 2009 at 0:00:05 must give "01-12-09" and "00-00-05", with the day first and the year cut
    // to two digits.
    stage.clock.time = {2009, 12, 1, 0, 0, 5};
    EXPECT_EQ(createFolder(stage.platform, "Offer.docx"), "Result/Offer.docx (Created at 01-12-09 (Time 00-00-05))");
    EXPECT_EQ(stage.fileSystem.made(), std::vector<std::string>{"Result/Offer.docx (Created at 01-12-09 (Time 00-00-05))/"});

    // Slash and backslash both separate folders on any system, and the name is what follows the
    // last of either, even in a path that mixes them. A path that ends in a separator has an empty
    // name.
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
