#pragma once

// A document's main part with its edits written in: the template's bytes
// where nothing changed, each changed run rewritten, the appended runs put
// before their paragraphs' end tags.

#include "platform/ooxml/deflate/DeflateSplicer.h"
#include "platform/ooxml/docx/DocumentEdits.h"
#include "platform/ooxml/docx/ParsedTemplate.h"

#include <string>
#include <vector>

namespace paperloom::ooxml {

// The main part with the edits spliced in, written in one pass into one
// buffer reserved for it; each splice's place in the template's bytes and in
// the result goes into where.
std::string splicedMainPart(const ParsedTemplate& parsed, const DocumentEdits& edits, std::vector<TextSplice>& where);

} // namespace paperloom::ooxml
