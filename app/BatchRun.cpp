#include "app/BatchRun.h"

#include "donation/DonatePage.h"
#include "generation/DocumentName.h"
#include "generation/InformationWorkbook.h"
#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/ooxml/docx/WordDocument.h"

#include <cstdio>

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

void main(Platform& platform) {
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
    std::string image;
    DocumentNames names;
    for (const RowRecord& row : table.rows) {
        ooxml::WordDocument doc = opener.open(readTemplate(platform, *chosen), wordDocumentFilePath, patterns);
        image = generateWordDocument(platform, doc, table.tags, row, folder, wordFile, image, names);
    }

    // Every document is saved by now; a failure of the end-of-run prompt says so first.
    try {
        openDonatePage(platform);
    } catch (const Failure& failure) {
        throw Failure(whatTheRunWrote(table.rows.size(), folder) + "; then " + failure.what());
    }
}

std::string createFolder(Platform& platform, const std::string& nameOfFile) {
    if (!platform.fileSystem.exists(resultFolderName)) {
        throw Failure(std::string("the \"") + resultFolderName +
                      "\" folder is missing from the working directory, so there is nowhere to put the "
                      "documents. Make a folder named Result beside " +
                      informationWorkbookName + " and run again.");
    }
    if (!platform.fileSystem.isDirectory(resultFolderName)) {
        throw Failure(std::string("the \"") + resultFolderName +
                      "\" in the working directory is a file, not a folder, so there is nowhere to put the "
                      "documents. Rename or remove that file, make a folder named Result beside " +
                      informationWorkbookName + " and run again.");
    }
    const system::LocalTime now = platform.clock.now();
    char moment[96];
    std::snprintf(moment, sizeof moment, "%02d-%02d-%02d (Time %02d-%02d-%02d))", now.day, now.month,
                  now.year % 100, now.hour, now.minute, now.second);
    const std::string folder = std::string(resultFolderName) + "/" + nameOfFile + " (Created at " + moment;
    const std::filesystem::path folderPath = pathFromUtf8(folder);
    if (platform.fileSystem.exists(folderPath)) {
        throw Failure("the result folder \"" + folder +
                      "\" already exists: a run on a template of the same name started within the same "
                      "second. Nothing was written; wait a second and run again.");
    }
    platform.fileSystem.makeDirectory(folderPath);
    return folder;
}

std::string getFileName(const std::string& filePath) {
    const std::size_t slash = filePath.find_last_of("/\\");
    return slash == std::string::npos ? filePath : filePath.substr(slash + 1);
}

} // namespace paperloom
