#pragma once

// Markup Compatibility for the workbook parts: of an <mc:AlternateContent>,
// the reader understands no <mc:Choice> (each requires some extension), so it
// takes the <mc:Fallback>, whose content stands as if written in place.

#include "platform/ooxml/xml/XmlParser.h"

#include <string_view>

namespace paperloom::ooxml {

inline constexpr std::string_view markupCompatibilityNamespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

class AlternateContentFilter {
public:
    // Call for every start tag; true when the element is content to handle.
    bool start(const XmlName& name) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return false;
        }
        if (name.uri != markupCompatibilityNamespace) {
            ++depth_;
            return true;
        }
        if (name.local == "Choice" || (name.local != "AlternateContent" && name.local != "Fallback"))
            skipDepth_ = 1;
        return false;
    }

    // Call for every end tag; true when it closes content to handle.
    bool end(const XmlName& name) {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return false;
        }
        if (name.uri == markupCompatibilityNamespace) return false;
        --depth_;
        return true;
    }

    // True inside a skipped choice, where character data is no content either.
    bool skipping() const { return skipDepth_ > 0; }

    // Nesting of handled elements, the root being 1 while it is open; the
    // compatibility wrappers do not count.
    int depth() const { return depth_; }

private:
    int depth_ = 0;
    int skipDepth_ = 0;
};

} // namespace paperloom::ooxml
