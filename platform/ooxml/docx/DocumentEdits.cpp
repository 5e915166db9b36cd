#include "platform/ooxml/docx/DocumentEdits.h"

#include "platform/util/Failure.h"
#include "platform/util/ByteSize.h"
#include "platform/ooxml/docx/RunWriter.h"

namespace paperloom::ooxml {

void refuseParagraph(const ParsedTemplate& parsed, std::size_t paragraph) {
    throw Failure(parsed.who + ": there is no paragraph " + std::to_string(paragraph + 1) + " in the body (it has " +
                  std::to_string(parsed.index.paragraphs.size()) + ")");
}

// The namespace prefix of the run's elements; an appended run's is its paragraph's.
std::string_view runPrefix(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    return run < p.runCount ? std::string_view(parsed.index.runs[p.firstRun + run].prefix) : std::string_view(p.prefix);
}

// The most that writing text into the run adds to the part, in place of at
// least `removed` bytes; firstEdit when the run's text was not edited before,
// so that the run is rewritten from now on.
std::uint64_t addedBound(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run, bool firstEdit,
                         std::size_t occurrences, std::string_view text) {
    const std::string_view prefix = runPrefix(parsed, paragraph, run);
    const std::size_t global = templateRunIndex(parsed, paragraph, run);
    const std::uint64_t each = writtenSizeBound(prefix, text);
    const std::uint64_t all = each != 0 && occurrences > UINT64_MAX / each ? UINT64_MAX : occurrences * each;
    if (!firstEdit) return all;
    const std::uint64_t around = rewrittenRunBound(prefix, global == noRun ? 0 : parsed.index.runs[global].childCount);
    return all > UINT64_MAX - around ? UINT64_MAX : all + around;
}

// The main part's bound after an edit adding at most `added` bytes and
// removing at least `removed`, refused when it passes the limit.
std::uint64_t grownBound(const ParsedTemplate& parsed, const DocumentEdits& edits, std::uint64_t added,
                         std::uint64_t removed) {
    const std::uint64_t kept = edits.mainPartBound - std::min(removed, edits.mainPartBound);
    if (added > edits.largestMainPart || kept > edits.largestMainPart - added)
        throw MainPartTooLarge(parsed.who + ": " + parsed.mainPart + " would grow past " +
                                   describeByteSize(edits.largestMainPart) + ", the most a part of a document may hold",
                               edits.largestMainPart);
    return kept + added;
}

std::string runDescription(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run) {
    return parsed.who + ", paragraph " + std::to_string(paragraph + 1) + ", run " + std::to_string(run + 1);
}

// text as it is to be written into the run: itself when it is writable as it
// is, as most values are; otherwise converted into converted, or refused with
// the run named.
std::string_view textToWrite(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run,
                             std::string_view text, std::string& converted) {
    if (writableAsIs(text)) return text;
    converted = writableText(text, runDescription(parsed, paragraph, run) + ": the text to write");
    return converted;
}

namespace {

// The edit of run, one of the runs appended to paragraph p (run counts the
// template's runs first), from edits or a const view of them; refused, with
// the paragraph's count, where there is no such run.
template <typename Edits>
auto& appendedRunEdit(const ParsedTemplate& parsed, Edits& edits, const IndexedParagraph& p, std::size_t paragraph,
                      std::size_t run) {
    auto appended = edits.appended.find(paragraph);
    if (appended == edits.appended.end() || run - p.runCount >= appended->second.size()) {
        std::size_t count = p.runCount + (appended == edits.appended.end() ? 0 : appended->second.size());
        throw Failure(runDescription(parsed, paragraph, run) + ": there is no such run (the paragraph has " +
                      std::to_string(count) + ")");
    }
    return appended->second[run - p.runCount];
}

} // namespace

// The run's current text, without copying it.
std::string_view currentText(const ParsedTemplate& parsed, const DocumentEdits& edits, std::size_t paragraph, std::size_t run) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    if (run < p.runCount) {
        std::size_t global = p.firstRun + run;
        const RunEdit* edit = edits.runs.find(global);
        if (edit && edit->text) return edit->text->text;
        return parsed.index.runText(parsed.index.runs[global]);
    }
    const RunEdit& edit = appendedRunEdit(parsed, edits, p, paragraph, run);
    return edit.text ? std::string_view(edit.text->text) : std::string_view();
}

// The edit slot of a run, its text filled in from the template when withText.
RunEdit& runEditFor(const ParsedTemplate& parsed, DocumentEdits& edits, std::size_t paragraph, std::size_t run,
                    bool withText) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    if (run < p.runCount) {
        std::size_t global = p.firstRun + run;
        RunEdit& edit = edits.runs[global];
        if (withText && !edit.text)
            assignOriginalText(edit.text.emplace(&edits.textMemory), parsed.index, parsed.index.runs[global]);
        return edit;
    }
    RunEdit& edit = appendedRunEdit(parsed, edits, p, paragraph, run);
    if (withText && !edit.text) edit.text.emplace(&edits.textMemory);
    return edit;
}

} // namespace paperloom::ooxml
