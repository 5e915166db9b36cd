#include "platform/ooxml/docx/MainPartWriter.h"

#include "platform/ooxml/docx/RunWriter.h"
#include "platform/ooxml/xml/XmlParser.h"

namespace paperloom::ooxml {

namespace {

// Where the runs appended to a paragraph go in the main part: before its
// end tag; <w:p .../> is opened up to take them, its "/>" giving way to
// ">...</w:p>".
std::size_t appendedRunsAt(const IndexedParagraph& p) { return p.emptyElement ? p.contentEnd - 2 : p.contentEnd; }

} // namespace

// The main part with the edits spliced in, written in one pass into one
// buffer reserved for it; each splice's place in the template's bytes and in
// the result goes into where.
std::string splicedMainPart(const ParsedTemplate& parsed, const DocumentEdits& edits, std::vector<TextSplice>& where) {
    const DocumentIndex& index = parsed.index;
    std::size_t extra = 0;
    for (const auto& [global, edit] : edits.runs) {
        for (const std::string& drawing : edit.drawings) extra += drawing.size();
        if (edit.text) extra += edit.text->text.size() + 64;
    }
    for (const auto& [paragraph, runs] : edits.appended) {
        for (const RunEdit& run : runs) {
            extra += 32 + (run.text ? run.text->text.size() + 64 : 0);
            for (const std::string& drawing : run.drawings) extra += drawing.size();
        }
    }

    std::string_view xml = parsed.mainXml;
    std::string out;
    out.reserve(xml.size() + extra);
    where.reserve(edits.runs.size() + edits.appended.size());
    std::size_t position = 0; // the template's bytes before it are written
    // Bytes [begin, end) of the template give way to what write appends.
    auto splice = [&](std::size_t begin, std::size_t end, auto write) {
        out.append(xml.substr(position, begin - position));
        const std::size_t newBegin = out.size();
        write();
        where.push_back({begin, end, newBegin, out.size()});
        position = end;
    };
    auto writeAppended = [&](const std::pair<const std::size_t, std::vector<RunEdit>>& appended) {
        const IndexedParagraph& p = index.paragraphs[appended.first];
        splice(appendedRunsAt(p), p.contentEnd, [&] {
            if (p.emptyElement) out.push_back('>');
            for (const RunEdit& run : appended.second)
                writeNewRun(out, p.prefix, run.text ? std::string_view(run.text->text) : std::string_view(), run.drawings);
            if (p.emptyElement) appendEndTag(out, p.prefix, "p");
        });
    };
    // Both the changed runs and the paragraphs with appended runs are in
    // document order; a paragraph's runs all start before its end, so the
    // runs appended to it go in after its own changed runs and before those
    // of later paragraphs.
    auto appended = edits.appended.begin();
    for (const auto& changed : edits.runs) {
        const IndexedRun& run = index.runs[changed.first];
        const RunEdit& edit = changed.second; // named apart: clang 14 captures no structured binding
        for (; appended != edits.appended.end() && appendedRunsAt(index.paragraphs[appended->first]) < run.begin; ++appended)
            writeAppended(*appended);
        splice(run.begin, run.end, [&] { writeChangedRun(out, xml, index, run, edit.text ? &*edit.text : nullptr, edit.drawings); });
    }
    for (; appended != edits.appended.end(); ++appended) writeAppended(*appended);
    out.append(xml.substr(position));
    return out;
}

} // namespace paperloom::ooxml
