#include "platform/ooxml/docx/InlinePicture.h"

#include "platform/ooxml/docx/RunWriter.h"
#include "platform/ooxml/image/Picture.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <array>

namespace paperloom::ooxml {

namespace {

// One URI for each prefix the markup declares. Both sets below fill the fields by position, so a
// change of order here has to be made in both.
struct DrawingNamespaces {
    std::string_view wordprocessingDrawing;
    std::string_view main;
    std::string_view picture;
    std::string_view relationships;
};

constexpr DrawingNamespaces transitionalNamespaces{
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
};

constexpr DrawingNamespaces strictNamespaces{
    "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing",
    "http://purl.oclc.org/ooxml/drawingml/main",
    "http://purl.oclc.org/ooxml/drawingml/picture",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};

// How each EXIF orientation is drawn. DrawingML mirrors a picture in its
// frame first, then turns the frame clockwise about its centre (rot, in
// 60000ths of a degree).
struct Turn {
    std::string_view rot;  // empty: not turned
    bool flipH = false;
    bool flipV = false;
};

constexpr std::array<Turn, 9> turns{{
    {},                  // 0 is no orientation
    {},                  // 1 as stored
    {"", true, false},   // 2 mirrored left to right
    {"10800000"},        // 3 turned 180 degrees
    {"", false, true},   // 4 mirrored top to bottom
    {"16200000", true},  // 5 mirrored left to right, then turned 270 degrees
    {"5400000"},         // 6 turned 90 degrees
    {"5400000", true},   // 7 mirrored left to right, then turned 90 degrees
    {"16200000"},        // 8 turned 270 degrees
}};

} // namespace

std::string inlinePictureMarkup(const InlinePicture& picture) {
    const DrawingNamespaces& ns = picture.strict ? strictNamespaces : transitionalNamespaces;
    // The drawing's prefixes are declared on w:drawing itself; a run whose own
    // prefix is one of them would see it rebound, so they step aside for it.
    auto own = [&](std::string_view usual, std::string_view alternative) {
        return picture.wordPrefix == usual ? alternative : usual;
    };
    const std::string_view wp = own("wp", "plwp"), a = own("a", "pla"), pic = own("pic", "plpic"), r = own("r", "plr");
    const Turn& turn = picture.orientation < turns.size() ? turns[picture.orientation] : turns[1];
    // The frame holds the picture as stored; turned a quarter, its room on
    // the line is the upright size: the effect extent adds the difference,
    // half on each side (negative where the turned frame is narrower).
    const bool sideways = turnsSideways(picture.orientation);
    const std::int64_t frameWidth = sideways ? picture.heightEmu : picture.widthEmu;
    const std::int64_t frameHeight = sideways ? picture.widthEmu : picture.heightEmu;
    const std::int64_t across = picture.widthEmu - frameWidth;
    const std::int64_t down = picture.heightEmu - frameHeight;
    std::string cx = std::to_string(frameWidth);
    std::string cy = std::to_string(frameHeight);
    std::string id = std::to_string(picture.drawingId);

    std::string out;
    out.reserve(1400);
    appendTagStart(out, picture.wordPrefix, "drawing");
    auto declare = [&](std::string_view prefix, std::string_view uri) {
        out.append(" xmlns:").append(prefix).append("=\"").append(uri).append("\"");
    };
    declare(wp, ns.wordprocessingDrawing);
    declare(a, ns.main);
    declare(pic, ns.picture);
    declare(r, ns.relationships);
    out.append(">");
    auto open = [&](std::string_view prefix, std::string_view local) { appendTagStart(out, prefix, local); };
    open(wp, "inline");
    out.append(" distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">");
    open(wp, "extent");
    out.append(" cx=\"").append(cx).append("\" cy=\"").append(cy).append("\"/>");
    open(wp, "effectExtent");
    out.append(" l=\"").append(std::to_string(across / 2)).append("\" t=\"").append(std::to_string(down / 2));
    out.append("\" r=\"").append(std::to_string(across - across / 2)).append("\" b=\"");
    out.append(std::to_string(down - down / 2)).append("\"/>");
    open(wp, "docPr");
    out.append(" id=\"").append(id).append("\" name=\"Picture ").append(id).append("\"/>");
    open(wp, "cNvGraphicFramePr");
    out.append(">");
    open(a, "graphicFrameLocks");
    out.append(" noChangeAspect=\"1\"/>");
    appendEndTag(out, wp, "cNvGraphicFramePr");
    open(a, "graphic");
    out.append(">");
    open(a, "graphicData");
    out.append(" uri=\"").append(ns.picture).append("\">");
    open(pic, "pic");
    out.append(">");
    open(pic, "nvPicPr");
    out.append(">");
    open(pic, "cNvPr");
    out.append(" id=\"").append(id).append("\" name=\"");
    appendEscapedAttribute(out, picture.mediaName);
    out.append("\"/>");
    open(pic, "cNvPicPr");
    out.append(">");
    open(a, "picLocks");
    out.append(" noChangeAspect=\"1\"/>");
    appendEndTag(out, pic, "cNvPicPr");
    appendEndTag(out, pic, "nvPicPr");
    open(pic, "blipFill");
    out.append(">");
    open(a, "blip");
    out.append(" ").append(r).append(":embed=\"");
    appendEscapedAttribute(out, picture.relationshipId);
    out.append("\"/>");
    open(a, "stretch");
    out.append(">");
    open(a, "fillRect");
    out.append("/>");
    appendEndTag(out, a, "stretch");
    appendEndTag(out, pic, "blipFill");
    open(pic, "spPr");
    out.append(">");
    open(a, "xfrm");
    if (!turn.rot.empty()) out.append(" rot=\"").append(turn.rot).append("\"");
    if (turn.flipH) out.append(" flipH=\"1\"");
    if (turn.flipV) out.append(" flipV=\"1\"");
    out.append(">");
    open(a, "off");
    out.append(" x=\"0\" y=\"0\"/>");
    open(a, "ext");
    out.append(" cx=\"").append(cx).append("\" cy=\"").append(cy).append("\"/>");
    appendEndTag(out, a, "xfrm");
    open(a, "prstGeom");
    out.append(" prst=\"rect\">");
    open(a, "avLst");
    out.append("/>");
    appendEndTag(out, a, "prstGeom");
    appendEndTag(out, pic, "spPr");
    appendEndTag(out, pic, "pic");
    appendEndTag(out, a, "graphicData");
    appendEndTag(out, a, "graphic");
    appendEndTag(out, wp, "inline");
    appendEndTag(out, picture.wordPrefix, "drawing");
    return out;
}

} // namespace paperloom::ooxml
