/*
 * Reads relationship parts and turns their targets into part names, which is how a package's main
 * part is found. officeDocumentPart runs the whole chain: relationshipsPartName names the root
 * relationships, parseRelationships collects them through RelationshipsHandler, relationshipTypeIs
 * picks the entry and resolveTarget gives the name to look up. A wrong root element or a missing
 * attribute throws a Failure, whereas a target that cannot be resolved is an empty result that the
 * caller must deal with.
 */
#include "platform/ooxml/opc/Relationships.h"

#include "platform/util/Digits.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/xml/XmlParser.h"
#include "platform/ooxml/zip/ZipPackage.h"

namespace paperloom::ooxml {

namespace {

constexpr std::string_view packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view transitionalRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view strictRelationshipTypes = "http://purl.oclc.org/ooxml/officeDocument/relationships/";

// Collects the Relationship elements of a Relationships root.
class RelationshipsHandler final : public XmlHandler {
public:
    explicit RelationshipsHandler(std::string_view where) : where_(where) {}

    // depth_ counts the open elements including this one, so the root is seen at 1 and its
    // children at 2. endElement must lower it for each element, or later siblings would seem
    // nested and be skipped. A wrong root throws; foreign or deeper elements are passed over
    // without error.
    void startElement(const XmlParser& parser, const XmlName& name, const XmlAttributes& attributes) override {
        ++depth_;
        const bool ours = name.uri == packageRelationshipsNamespace;
        if (depth_ == 1) {
            if (!ours || name.local != "Relationships")
                throw Failure(where_ + " is not a relationships part (its root element is " +
                              inQuotes(name.local) + "); the file is damaged");
            return;
        }
        if (depth_ != 2 || !ours || name.local != "Relationship") return;
        Relationship relationship;
        relationship.id = required(parser, attributes, "Id");
        relationship.type = required(parser, attributes, "Type");
        relationship.target = required(parser, attributes, "Target");
        // The comparison is exact: any other value, "external" in lower case included, makes the
        // relationship an internal one.
        if (const char* mode = attributes.find({}, "TargetMode")) relationship.external = std::string_view(mode) == "External";
        relationships_.push_back(std::move(relationship));
    }

    void endElement(const XmlParser&, const XmlName&) override { --depth_; }
    void characters(const XmlParser&, std::string_view) override {}

    // Moves the list out of the handler, so it is to be called once, after parsing has ended.
    std::vector<Relationship> take() { return std::move(relationships_); }

private:
    std::string required(const XmlParser& parser, const XmlAttributes& attributes, std::string_view name) const {
        const char* value = attributes.find({}, name);
        if (!value)
            throw Failure(where_ + ": a Relationship at line " + std::to_string(parser.currentLine()) +
                          " has no " + std::string(name) + " attribute; the file is damaged");
        return value;
    }

    std::string where_;
    int depth_ = 0;
    std::vector<Relationship> relationships_;
};

// Undoes %XX escapes in one path segment; nothing for a segment that would
// decode to a separator or a NUL, since no part name can hold those.
std::optional<std::string> decodeSegment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // A '%' without two hex digits after it in the same segment is kept as it stands: "50%"
        // and "a%2" come out unchanged, while "a%20b" becomes "a b".
        if (segment[i] == '%' && i + 2 < segment.size() && hexDigitValue(segment[i + 1]) >= 0 &&
            hexDigitValue(segment[i + 2]) >= 0) {
            const char decoded = static_cast<char>(hexDigitValue(segment[i + 1]) * 16 + hexDigitValue(segment[i + 2]));
            if (decoded == '/' || decoded == '\\' || decoded == '\0') return std::nullopt;
            out += decoded;
            // Together with the loop's own step this passes the whole escape, so decoded text is
            // not decoded again: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out += segment[i];
        }
    }
    return out;
}

} // namespace

std::vector<Relationship> parseRelationships(std::string_view xml, std::string_view partName,
                                             std::string_view packageName) {
    const std::string where = inQuotes(packageName) + ": " + std::string(partName);
    RelationshipsHandler handler(where);
    XmlParser::parse(xml, handler, where);
    return handler.take();
}

// "word/document.xml" gives "word/_rels/document.xml.rels"; an empty source stands for the package
// itself and gives "_rels/.rels".
std::string relationshipsPartName(std::string_view sourcePart) {
    if (!sourcePart.empty() && sourcePart.front() == '/') sourcePart.remove_prefix(1);
    const std::size_t slash = sourcePart.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? sourcePart : sourcePart.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// Keeps the path as a stack of segments, starting from the source part's folder. From
// "word/document.xml", the target "../media/a%20b.png" starts with "word", drops it at "..", then
// adds "media" and "a b.png", giving "media/a b.png".
std::optional<std::string> resolveTarget(std::string_view sourcePart, std::string_view target) {
    // A fragment or query names something inside the part, not another part.
    target = target.substr(0, target.find_first_of("#?"));
    if (target.empty()) return std::nullopt;

    std::vector<std::string> segments;
    std::string_view rest = target;
    // A leading slash means the path starts at the package root, so the source folder is left out.
    // front() relies on the empty target having been returned above.
    if (rest.front() == '/') {
        rest.remove_prefix(1);
    } else {
        std::string_view source = sourcePart;
        if (!source.empty() && source.front() == '/') source.remove_prefix(1);
        const std::size_t slash = source.rfind('/');
        std::string_view folder = slash == std::string_view::npos ? std::string_view() : source.substr(0, slash);
        while (!folder.empty()) {
            const std::size_t next = folder.find('/');
            segments.emplace_back(folder.substr(0, next));
            folder = next == std::string_view::npos ? std::string_view() : folder.substr(next + 1);
        }
    }

    for (;;) {
        const std::size_t next = rest.find('/');
        const std::string_view segment = rest.substr(0, next);
        if (segment == "..") {
            // A path that climbs above the package root is refused, not held at the root.
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            // Decoding comes after the split at '/', so an escaped slash cannot add a level; it
            // makes decodeSegment refuse the segment and with it the whole target.
            std::optional<std::string> decoded = decodeSegment(segment);
            if (!decoded) return std::nullopt;
            segments.push_back(std::move(*decoded));
        }
        // Tested only after the segment is handled, since the last one has no slash behind it.
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    // Targets such as "/" or "." from a part at the root leave no segment, hence no part to name.
    if (segments.empty()) return std::nullopt;

    std::string name;
    for (const std::string& segment : segments) {
        if (!name.empty()) name += '/';
        name += segment;
    }
    return name;
}

bool relationshipTypeIs(std::string_view type, std::string_view relationshipTypeSuffix) {
    for (std::string_view prefix : {transitionalRelationshipTypes, strictRelationshipTypes}) {
        // The length test makes prefix and suffix meet exactly without building the joined string;
        // without it, a type with extra text between the two would match.
        if (type.size() == prefix.size() + relationshipTypeSuffix.size() && type.starts_with(prefix) &&
            type.ends_with(relationshipTypeSuffix))
            return true;
    }
    return false;
}

std::string officeDocumentPart(const ZipPackage& package) {
    const std::string who = inQuotes(package.displayName());
    const std::string rootRelationships = relationshipsPartName("");
    const std::optional<std::size_t> relsIndex = package.find(rootRelationships);
    if (!relsIndex)
        throw Failure(who + " has no package relationships (" + rootRelationships +
                      "), so its main part cannot be found; the file is damaged or not an Office document");
    const std::vector<Relationship> relationships =
        parseRelationships(package.read(*relsIndex), rootRelationships, package.displayName());
    for (const Relationship& relationship : relationships) {
        // An external target lies outside the package, so it cannot be the main part. The first
        // internal match decides: if its part is not found, the function throws without trying
        // later ones.
        if (relationship.external || !relationshipTypeIs(relationship.type, "officeDocument")) continue;
        const std::optional<std::string> part = resolveTarget("", relationship.target);
        const std::optional<std::size_t> index = part ? package.find(*part) : std::nullopt;
        if (!index)
            throw Failure(who + ": the main part " + inQuotes(relationship.target) + " named in " +
                          rootRelationships + " is missing; the file is damaged");
        // Returns the name as the package's entry list spells it, not as the target wrote it.
        return package.entryNames()[*index];
    }
    throw Failure(who + " names no main document part in " + rootRelationships +
                  "; the file is damaged or not an Office document");
}

} // namespace paperloom::ooxml
