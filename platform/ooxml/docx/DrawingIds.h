#pragma once

// The drawing object ids (wp:docPr id) a package already uses, in every part
// (main part, headers, footers, notes...), and new ids unique among them:
// a repeated id is what makes Word offer to repair a document.

#include <cstdint>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

class ContentTypes;
class ZipPackage;

class DrawingIds {
public:
    // The ids used by every part of package whose content type is an XML one.
    static DrawingIds scan(const ZipPackage& package, const ContentTypes& contentTypes);
    // Adds the ids used in one part's text. The scan reads the docPr tags
    // themselves, so a part it cannot parse still gives its ids.
    void addFrom(std::string_view xml);

    const std::vector<std::uint32_t>& used() const { return used_; } // sorted, unique

private:
    std::vector<std::uint32_t> used_;
};

// Hands out ids above the largest in use; once those run out, the gaps.
class DrawingIdAllocator {
public:
    explicit DrawingIdAllocator(const DrawingIds& ids);
    // Throws paperloom::Failure, naming who, when no id is left.
    std::uint32_t next(std::string_view who);

private:
    const DrawingIds* ids_;
    std::uint64_t candidate_;
    bool inGaps_ = false;
};

} // namespace paperloom::ooxml
