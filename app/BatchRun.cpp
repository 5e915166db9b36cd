#include "app/BatchRun.h"

#include "app/ClosingLines.h"
#include "donation/DonatePage.h"
#include "generation/DocumentName.h"
#include "generation/InformationWorkbook.h"
#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/system/FileSystem.h"

#include <cstdio>
#include <optional>

namespace paperloom {

namespace {

constexpr const char* resultFolderName = "Result";

std::string whatTheRunWrote(std::size_t documents, const std::string& folder) {
    if (documents == 0) return "the workbook has no data rows, so the result folder " + inQuotes(folder) + " stays empty";
    if (documents == 1) return "the one document was written to " + inQuotes(folder);
    return "all " + std::to_string(documents) + " documents were written to " + inQuotes(folder);
}

// The template's bytes, read through the file system: once before anything
// else and again for every row, so that the opener sees whether it changed.
std::string readTemplate(const Platform& platform, const std::filesystem::path& path) {
    return platform.fileSystem.readFile(path, "the document " + inQuotes(utf8Path(path)), "a .docx document file",
                                        system::anySize);
}

} // namespace

std::vector<std::string> main(Platform& platform) {
    const auto chosen = platform.fileDialog.chooseFile(templateDialogTitle);
    if (!chosen) {
        throw Failure(std::string("the template choice (\"") + templateDialogTitle +
                      "\") was cancelled; nothing was written. Run Paperloom again and choose a .docx template.");
    }
    if (isInformationWorkbook(platform.fileSystem, *chosen)) {
        throw Failure(std::string("you chose the information workbook \"") + informationWorkbookName +
                      "\" in the template dialog; choose the Word template (.docx) instead. Nothing was "
                      "written; run Paperloom again.");
    }
    const std::string wordDocumentFilePath = utf8Path(*chosen);
    const std::string wordFile = getFileName(wordDocumentFilePath);

    // Opened once before anything else, so a template that is not a readable
    // .docx ends the run before the workbook is read or a folder is made.
    ooxml::DocumentOpener opener;
    opener.open(readTemplate(platform, *chosen), wordDocumentFilePath);

    const Table table = getExcelFile(platform.fileSystem, platform.locale);
    const std::string folder = createFolder(platform, wordFile);

    // Every row's document is opened for the same patterns, so which of them
    // the template's runs hold is found once.
    const std::vector<std::string> patterns = fillPatterns(table.tags);
    RunPicture picture;
    DocumentNames names;
    std::vector<bool> replaced(patterns.size());
    for (const RowRecord& row : table.rows) {
        ooxml::WordDocument doc = opener.open(readTemplate(platform, *chosen), wordDocumentFilePath, patterns);
        generateWordDocument(platform, doc, table.tags, row, folder, wordFile, picture, names, replaced);
    }

    // Every document is saved by now; a failure of the end-of-run prompt says so first.
    try {
        openDonatePage(platform);
    } catch (const Failure& failure) {
        throw Failure(whatTheRunWrote(table.rows.size(), folder) + "; then " + failure.what());
    }

    std::vector<std::string> lines{closingLine(table, folder)};
    if (table.rows.empty()) return lines;
    // Where the tags no document had replaced stand is looked for once, in
    // the template as the rows' documents were opened from it, and only when
    // there are some.
    std::vector<std::size_t> unfilled;
    for (std::size_t pattern = 0; pattern < patterns.size(); ++pattern)
        if (!replaced[pattern]) unfilled.push_back(pattern);
    if (unfilled.empty()) return lines;
    for (std::string& note : unfilledNotes(patterns, unfilled, opener.placesOf(unfilled))) lines.push_back(std::move(note));
    return lines;
}

namespace {

// Why the "Result" entry that is there is no folder: a file, or a link that
// leads to no folder.
[[noreturn]] void refuseResultEntry(const system::FileSystem& fileSystem) {
    const std::string whereToPut = std::string("make a folder named Result beside ") + informationWorkbookName;
    if (const auto target = fileSystem.linkTarget(resultFolderName)) {
        // The link lies in the working directory, so a relative target reads from there.
        const std::string shown = inQuotes(utf8Path(*target));
        if (!fileSystem.exists(*target)) {
            throw Failure(std::string("the \"") + resultFolderName + "\" in the working directory is a link to the folder " +
                          shown + ", which does not exist, so there is nowhere to put the documents. Make that "
                          "folder (or connect the drive that holds it), or replace the link: " + whereToPut +
                          " and run again.");
        }
        throw Failure(std::string("the \"") + resultFolderName + "\" in the working directory is a link to " + shown +
                      ", which is not a folder, so there is nowhere to put the documents. Replace the link: " +
                      whereToPut + " and run again.");
    }
    throw Failure(std::string("the \"") + resultFolderName +
                  "\" in the working directory is a file, not a folder, so there is nowhere to put the "
                  "documents. Rename or remove that file, " + whereToPut + " and run again.");
}

} // namespace

std::string createFolder(Platform& platform, const std::string& nameOfFile) {
    if (!platform.fileSystem.exists(resultFolderName)) {
        throw Failure(std::string("the \"") + resultFolderName +
                      "\" folder is missing from the working directory, so there is nowhere to put the "
                      "documents. Make a folder named Result beside " +
                      informationWorkbookName + " and run again.");
    }
    if (!platform.fileSystem.isDirectory(resultFolderName)) refuseResultEntry(platform.fileSystem);
    const system::LocalTime now = platform.clock.now();
    char moment[96];
    std::snprintf(moment, sizeof moment, "%02d-%02d-%02d (Time %02d-%02d-%02d))", now.day, now.month,
                  now.year % 100, now.hour, now.minute, now.second);
    // What the folder's name adds to the template's name.
    const std::string addition = std::string(" (Created at ") + moment;
    const std::string folder = std::string(resultFolderName) + "/" + nameOfFile + addition;
    const std::filesystem::path folderPath = pathFromUtf8(folder);
    try {
        if (platform.fileSystem.exists(folderPath)) {
            throw Failure("the result folder \"" + folder +
                          "\" already exists: a run on a template of the same name started within the same "
                          "second. Nothing was written; wait a second and run again.");
        }
        platform.fileSystem.makeDirectory(folderPath);
    } catch (const system::NameTooLong&) {
        // Else the whole path was too long, which the file system's message says.
        const std::size_t length = system::nameLength(folderPath.filename());
        if (length <= system::nameLengthLimit) throw;
        throw Failure("the result folder's name is the template's name " + inQuotes(nameOfFile) + " plus " +
                      std::to_string(addition.size()) + " characters, " + std::to_string(length) + " " +
                      system::nameLengthUnit + " in all, and the file system refused it as too long (a name may "
                      "hold at most " + std::to_string(system::nameLengthLimit) + " " + system::nameLengthUnit +
                      "). Nothing was written; shorten the template's name to at most " +
                      std::to_string(system::nameLengthLimit - addition.size()) + " " + system::nameLengthUnit +
                      " and run again.");
    } catch (const system::NameRefused&) {
        // The moment adds no such character: it is the template's.
        const std::optional<char> character =
            characterFatDriveRefused(platform.fileSystem, nameOfFile, resultFolderName);
        if (!character) throw;
        throw Failure("cannot make the result folder: the template's name " + inQuotes(nameOfFile) + " holds '" +
                      *character + "', and " + fatDriveRule(*character) +
                      "; rename the template without them and run again. Nothing was written.");
    }
    return folder;
}

std::string getFileName(const std::string& filePath) {
    const std::size_t slash = filePath.find_last_of("/\\");
    return slash == std::string::npos ? filePath : filePath.substr(slash + 1);
}

} // namespace paperloom
