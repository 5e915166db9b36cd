/*
 * Finds, in a single parse, the place where new children can go at the end of a part's root, then
 * splices them in by copying the bytes on either side of it. The scan records expat's byte
 * positions and the append cuts at them, so it must be given the same text that was scanned.
 */
#include "platform/ooxml/xml/RootElement.h"

#include "platform/ooxml/xml/XmlParser.h"

namespace paperloom::ooxml {

namespace {

class RootScanner final : public XmlHandler {
public:
    RootScanner(RootElement& root, const RootChildVisitor& visitChild) : root_(root), visitChild_(visitChild) {}

    void startElement(const XmlParser& parser, const XmlName& name, const XmlAttributes& attributes) override {
        ++depth_;
        if (depth_ == 1) {
            root_.prefix = name.prefix;
            std::size_t begin = parser.currentByteIndex();
            root_.contentEnd = begin + parser.currentByteCount();
            root_.local = name.local;
        } else if (depth_ == 2) {
            visitChild_(name, attributes);
        }
    }

    void endElement(const XmlParser& parser, const XmlName&) override {
        if (depth_ == 1) {
            // Expat reports the end of <R/> as an event of zero bytes, whereas the end tag of
            // <R></R> has a length. So <R/> keeps the contentEnd of 4 set at its start tag, and
            // <R></R> moves it to 3, where </R> begins.
            root_.emptyElement = parser.currentByteCount() == 0;
            if (!root_.emptyElement) root_.contentEnd = parser.currentByteIndex();
        }
        --depth_;
    }

    void characters(const XmlParser&, std::string_view) override {}

private:
    RootElement& root_;
    const RootChildVisitor& visitChild_;
    int depth_ = 0;
};

} // namespace

RootElement scanRootElement(std::string_view xml, std::string_view partDescription, const RootChildVisitor& visitChild) {
    RootElement root;
    RootScanner scanner(root, visitChild);
    XmlParser::parse(xml, scanner, partDescription);
    return root;
}

std::string appendToRoot(std::string_view xml, const RootElement& root, std::string_view children) {
    std::string out;
    out.reserve(xml.size() + children.size() + root.local.size() + root.prefix.size() + 4);
    if (root.emptyElement) {
        out.append(xml.substr(0, root.contentEnd - 2)); // drop the "/>" of <Root .../>
        out.push_back('>');
        out.append(children);
        appendEndTag(out, root.prefix, root.local);
    } else {
        out.append(xml.substr(0, root.contentEnd));
        out.append(children);
    }
    out.append(xml.substr(root.contentEnd));
    return out;
}

} // namespace paperloom::ooxml
