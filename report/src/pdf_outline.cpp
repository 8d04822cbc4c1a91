/*
 * Adds a bookmark outline to a finished PDF by appending an incremental update instead of
 * rewriting the file. PdfFile walks the classic cross-reference chain back from the last
 * startxref, indexing object offsets with newer sections winning, and exposes the newest trailer,
 * object texts and the page list. AppendUpdate reads the catalog and collects page object numbers.
 * OutlineWriter then emits outline objects numbered from the old /Size, followed by a rewritten
 * catalog, a new xref section and a trailer that links back through /Prev. BuildOutline turns
 * section bookmark paths into the node tree, and AppendPdfOutline turns a PdfError into a false
 * return with its reason.
 */
#include "report/pdf_outline.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "core/numbers.h"
#include "core/text.h"

namespace kestrion::report {
namespace {

// A malformed or unexpected file; the message says which part.
struct PdfError {
  std::string reason;
};

// Bytes that end a PDF name or key token; used to tell a whole key from a longer key that starts
// with the same letters.
bool IsDelimiter(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '/' || c == '<' || c == '>' ||
         c == '[' || c == ']' || c == '(' || c == ')' || c == '\0';
}

// Steps through the words and numbers of a file's structure.
class Cursor {
 public:
  // at is a byte index into bytes, and the viewed bytes must outlive the cursor.
  Cursor(std::string_view bytes, size_t at) : bytes_(bytes), at_(at) {}

  // Only spaces, line feeds and carriage returns are skipped; tabs and form feeds stay in place.
  void SkipBlanks() {
    while (at_ < bytes_.size() && (bytes_[at_] == ' ' || bytes_[at_] == '\n' || bytes_[at_] == '\r')) ++at_;
  }
  // On a mismatch the position stays after the skipped blanks, so a failed Take still consumes
  // leading whitespace; ReadXrefSection tries "n" and then "f" at the same spot.
  bool Take(std::string_view word) {
    SkipBlanks();
    if (bytes_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // Reads a decimal integer with std::from_chars, which accepts a leading '-' but not '+'; a value
  // out of range for long long also gives nullopt and leaves the position after the blanks.
  std::optional<long long> Number() {
    SkipBlanks();
    long long value = 0;
    const auto [end, ec] = std::from_chars(bytes_.data() + at_, bytes_.data() + bytes_.size(), value);
    if (ec != std::errc() || end == bytes_.data() + at_) return std::nullopt;
    at_ = static_cast<size_t>(end - bytes_.data());
    return value;
  }
  size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_;
};

// Throws a PdfError naming what when no integer follows at; used where a number is mandatory.
long long ParseNumberAt(std::string_view text, size_t at, const char* what) {
  Cursor cursor(text, at);
  const std::optional<long long> value = cursor.Number();
  if (!value) throw PdfError{std::string("no number for ") + what};
  return *value;
}

// The value after a key of a dictionary text ("/Root 1 0 R" gives 1 for
// "/Root"); nullopt when the key is missing.
std::optional<long long> NumberAfterKey(std::string_view dictionary, std::string_view key) {
  // Matches are tried in order, so a prefix of a longer key is skipped and the search resumes one
  // byte later; a key at the very end of the text counts as whole.
  for (size_t at = dictionary.find(key); at != std::string_view::npos; at = dictionary.find(key, at + 1)) {
    const size_t after = at + key.size();
    if (after < dictionary.size() && !IsDelimiter(dictionary[after])) continue;  // "/Pages" vs "/PagesX"
    // The first whole-key match decides: if no number follows it, this throws instead of trying
    // later matches.
    return ParseNumberAt(dictionary, after, std::string(key).c_str());
  }
  return std::nullopt;
}

// The text between the first "<<" and the last ">>" of an object or trailer.
std::string_view DictionaryBody(std::string_view text) {
  // Taking the last ">>" keeps nested dictionaries inside the body, so "<< /A << /B 2 >> >>" gives
  // " /A << /B 2 >> ". A missing marker, or markers in the wrong order, throws.
  const size_t open = text.find("<<");
  const size_t close = text.rfind(">>");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    throw PdfError{"no dictionary"};
  }
  return text.substr(open + 2, close - open - 2);
}

// Splits on space, tab, CR and LF only and drops empty words, so "3 0 R  4 0 R" gives six words.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A read-only view over the file bytes; the string passed in must outlive this object, because
// trailers and object texts are returned as views into it.
class PdfFile {
 public:
  // Indexes the objects through the cross-reference tables, newest first.
  explicit PdfFile(std::string_view bytes) : bytes_(bytes) {
    // The last startxref is used so that the newest table is read first; 9 is the length of
    // "startxref".
    const size_t startxref = bytes_.rfind("startxref");
    if (startxref == std::string_view::npos) throw PdfError{"no startxref"};
    previous_xref_ = ParseNumberAt(bytes_, startxref + 9, "startxref");
    std::optional<long long> section = previous_xref_;
    // Follows /Prev links from the newest section to the oldest; the bounds check rejects offsets
    // outside the file, and the 1000 limit stops sections that point at each other in a loop.
    for (int chained = 0; section; ++chained) {
      if (chained > 1000 || *section < 0 || static_cast<size_t>(*section) >= bytes_.size()) {
        throw PdfError{"bad cross-reference chain"};
      }
      const std::string_view trailer = ReadXrefSection(static_cast<size_t>(*section));
      // Only the newest trailer is kept; its /Size, /Root, /Info and /ID feed the update.
      if (chained == 0) trailer_ = trailer;
      section = NumberAfterKey(trailer, "/Prev");
    }
  }

  long long previous_xref() const { return previous_xref_; }
  std::string_view trailer() const { return trailer_; }

  // Throws when the key is absent, for values the update cannot do without.
  long long TrailerNumber(std::string_view key) const {
    const std::optional<long long> value = NumberAfterKey(trailer_, key);
    if (!value) throw PdfError{"trailer without " + std::string(key)};
    return *value;
  }

  // The text of the newest revision of an object, from "obj" to "endobj".
  std::string_view Object(long long number) const {
    // The indexed offset must point exactly at "N 0 obj"; an object with no in-use generation-0
    // entry, or whose entry points elsewhere, is reported as not found.
    const auto found = offsets_.find(number);
    const std::string head = std::to_string(number) + " 0 obj";
    if (found == offsets_.end() || bytes_.compare(found->second, head.size(), head) != 0) {
      throw PdfError{"object " + std::to_string(number) + " not found"};
    }
    const size_t begin = found->second + head.size();
    // The first "endobj" after the header ends the object, and the returned text excludes both the
    // header and "endobj".
    const size_t end = bytes_.find("endobj", begin);
    if (end == std::string_view::npos) throw PdfError{"object " + std::to_string(number) + " has no end"};
    return bytes_.substr(begin, end - begin);
  }

  // Page objects in page order, through the page tree.
  void CollectPages(long long node, std::vector<long long>& pages, int depth = 0) const {
    // The depth limit stops a cyclic or very deeply nested page tree.
    if (depth > 32) throw PdfError{"page tree too deep"};
    const std::string_view object = Object(node);
    const size_t kids = object.find("/Kids");
    // Any node without /Kids is taken as a page leaf.
    if (kids == std::string_view::npos) {
      pages.push_back(node);
      return;
    }
    // Both brackets are searched from /Kids onward, so the array is the first [...] after the key.
    const size_t open = object.find('[', kids);
    const size_t close = object.find(']', kids);
    if (open == std::string_view::npos || close == std::string_view::npos) throw PdfError{"bad /Kids"};
    const std::vector<std::string> words = Words(object.substr(open + 1, close - open - 1));
    // Each kid is a three-word reference "N G R"; "[3 0 R 4 0 R]" visits kids 3 and then 4, and
    // the depth-first recursion keeps the pages in document order.
    if (words.size() % 3 != 0) throw PdfError{"bad /Kids"};
    for (size_t i = 0; i < words.size(); i += 3) {
      if (words[i + 2] != "R") throw PdfError{"bad /Kids reference"};
      CollectPages(ParseNumberAt(words[i], 0, "kid"), pages, depth + 1);
    }
  }

 private:
  // One "xref" section and its trailer; entries already known from a newer
  // section are kept. Returns the trailer dictionary.
  std::string_view ReadXrefSection(size_t at) {
    // Expects "xref", then subsections of "first count" each followed by count entries "offset
    // generation n|f", and then "trailer".
    Cursor cursor(bytes_, at);
    if (!cursor.Take("xref")) throw PdfError{"no classic cross-reference table (streams are not supported)"};
    // Subsections repeat until the "trailer" keyword; any malformed number or flag throws.
    while (!cursor.Take("trailer")) {
      const std::optional<long long> first = cursor.Number();
      const std::optional<long long> count = cursor.Number();
      if (!first || !count || *count < 0) throw PdfError{"bad cross-reference subsection"};
      for (long long i = 0; i < *count; ++i) {
        const std::optional<long long> offset = cursor.Number();
        const std::optional<long long> generation = cursor.Number();
        const bool in_use = cursor.Take("n");
        if (!offset || !generation || (!in_use && !cursor.Take("f"))) throw PdfError{"bad cross-reference entry"};
        // try_emplace keeps an entry already set by a newer section, which is why sections are
        // read newest first. Free entries and those with a nonzero generation are not indexed;
        // subsection "5 2" with in-use entries at 100 and 200 maps object 5 to 100 and object 6 to
        // 200.
        if (in_use && *generation == 0) offsets_.try_emplace(*first + i, static_cast<size_t>(*offset));
      }
    }
    // The trailer text runs to the next startxref, or to the end of the file when there is none.
    const size_t end = bytes_.find("startxref", cursor.at());
    return DictionaryBody(bytes_.substr(cursor.at(), end == std::string_view::npos ? end : end - cursor.at()));
  }

  std::string_view bytes_;
  // Byte offset of the newest xref section; it becomes /Prev in the appended trailer.
  long long previous_xref_ = 0;
  std::string_view trailer_;
  // Maps an object number to the byte offset of its "N 0 obj" header.
  std::map<long long, size_t> offsets_;
};

// UTF-16BE with a byte-order mark, as a hex string: the PDF form of text
// strings outside Latin-1.
std::string PdfTextString(std::string_view utf8) {
  // Each character becomes 4-hex-digit UTF-16 units after the FEFF mark, so "A" gives
  // "<FEFF0041>".
  std::string out = "<FEFF";
  auto put_unit = [&out](unsigned unit) { out += StrFormat("%04X", unit); };
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // Length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4; any other lead, such as a stray continuation byte, gives 0.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    unsigned code = 0xFFFD;
    if (length > 0 && i + length <= utf8.size()) {
      // Masks the lead down to its payload bits: for length 2 the mask is 0xFF >> 3 = 0x1F, for 3
      // it is 0x0F and for 4 it is 0x07. Each continuation byte then adds 6 bits.
      code = length == 1 ? lead : lead & (0xFF >> (length + 1));
      for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    } else {
      // A bad lead, or a sequence cut off at the end, consumes one byte and writes U+FFFD.
      length = 1;
    }
    i += length;
    // Code points above U+FFFF become surrogate pairs: U+1F600 minus 0x10000 is 0xF600, which
    // gives the units D83D and DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      put_unit(0xD800 + (code >> 10));
      put_unit(0xDC00 + (code & 0x3FF));
    } else {
      put_unit(code);
    }
  }
  return out + ">";
}

// Counts every node below node but not node itself; a node with two children, one of which has a
// child, gives 3.
int CountDescendants(const OutlineNode& node) {
  int count = 0;
  for (const OutlineNode& child : node.children) count += 1 + CountDescendants(child);
  return count;
}

// Writes the outline objects; every item is open.
class OutlineWriter {
 public:
  // first_number is the first free object number; base_offset is the file length before out, so
  // the recorded offsets are absolute file positions.
  OutlineWriter(std::string& out, long long first_number, const std::vector<long long>& pages, double page_height,
                size_t base_offset)
      : out_(out), next_(first_number), pages_(pages), page_height_(page_height), base_(base_offset) {}

  // Numbers go to the root first, then to the top-level items, and then to each item's children
  // just before that item is written. Because every item is open, the root's /Count is the total
  // of all items. With no roots, the root has no /First, /Last or /Count.
  long long WriteRoot(const std::vector<OutlineNode>& roots) {
    const long long root = next_++;
    const std::vector<long long> numbers = Reserve(roots.size());
    int count = 0;
    for (const OutlineNode& node : roots) count += 1 + CountDescendants(node);
    Begin(root);
    out_ += "<< /Type /Outlines";
    if (!numbers.empty()) {
      out_ += StrFormat(" /First %lld 0 R /Last %lld 0 R /Count %d", numbers.front(), numbers.back(), count);
    }
    out_ += " >>\nendobj\n";
    WriteSiblings(roots, numbers, root);
    return root;
  }

  const std::vector<std::pair<long long, size_t>>& offsets() const { return offsets_; }
  long long next_number() const { return next_; }

 private:
  // Consecutive numbers for count siblings, reserved before any of them is written so each one can
  // name its /Prev and /Next.
  std::vector<long long> Reserve(size_t count) {
    std::vector<long long> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(next_++);
    return numbers;
  }

  // Records the absolute offset of the object header for the xref section before writing it.
  void Begin(long long number) {
    offsets_.emplace_back(number, base_ + out_.size());
    out_ += StrFormat("%lld 0 obj\n", number);
  }

  void WriteSiblings(const std::vector<OutlineNode>& nodes, const std::vector<long long>& numbers, long long parent) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      const OutlineNode& node = nodes[i];
      // node.page is an index into pages_ and is checked before anything for this item is written.
      if (node.page >= pages_.size()) throw PdfError{"bookmark \"" + node.title + "\" points past the last page"};
      const std::vector<long long> children = Reserve(node.children.size());
      Begin(numbers[i]);
      out_ += "<< /Title " + PdfTextString(node.title) + StrFormat(" /Parent %lld 0 R", parent);
      if (i > 0) out_ += StrFormat(" /Prev %lld 0 R", numbers[i - 1]);
      if (i + 1 < nodes.size()) out_ += StrFormat(" /Next %lld 0 R", numbers[i + 1]);
      if (!children.empty()) {
        // A positive /Count marks the item as open, showing all of its descendants.
        out_ += StrFormat(" /First %lld 0 R /Last %lld 0 R /Count %d", children.front(), children.back(),
                          CountDescendants(node));
      }
      // /XYZ with left 0 and top page_height - y turns a top-down y into PDF's bottom-up
      // coordinate, so height 842 and y 100 give 742.00; null keeps the viewer's current zoom.
      out_ += StrFormat(" /Dest [%lld 0 R /XYZ 0 ", pages_[node.page]) + FormatFixed(page_height_ - node.y, 2) +
              " null] >>\nendobj\n";
      // Children are written after their parent, using the numbers already reserved for them.
      WriteSiblings(node.children, children, numbers[i]);
    }
  }

  std::string& out_;
  long long next_;
  // A reference: the page list must outlive the writer.
  const std::vector<long long>& pages_;
  double page_height_;
  size_t base_;
  // Object number and absolute offset of each written object, in the order written.
  std::vector<std::pair<long long, size_t>> offsets_;
};

// All old catalog keys are kept and /Outlines is added; /PageMode /UseOutlines opens the bookmark
// pane unless the catalog already names a page mode.
std::string CatalogWithOutline(std::string_view catalog_body, long long outlines) {
  std::string body(catalog_body);
  body += StrFormat(" /Outlines %lld 0 R", outlines);
  if (catalog_body.find("/PageMode") == std::string_view::npos) body += " /PageMode /UseOutlines";
  return "<<" + body + " >>";
}

// Sorts by object number and writes one subsection per run of consecutive numbers, so objects 7,
// 8, 9 and 1 give "1 1" and then "7 3". Each entry is exactly 20 bytes: a 10-digit offset,
// generation 00000, "n", a space and a newline.
std::string XrefSection(std::vector<std::pair<long long, size_t>> offsets) {
  std::sort(offsets.begin(), offsets.end());
  std::string xref = "xref\n";
  for (size_t i = 0; i < offsets.size();) {
    size_t run = i + 1;
    while (run < offsets.size() && offsets[run].first == offsets[run - 1].first + 1) ++run;
    xref += StrFormat("%lld %zu\n", offsets[i].first, run - i);
    for (; i < run; ++i) xref += StrFormat("%010zu 00000 n \n", offsets[i].second);
  }
  return xref;
}

// Every check and the whole update string come before the final append, so a thrown PdfError
// leaves pdf unchanged.
void AppendUpdate(std::string& pdf, const std::vector<OutlineNode>& roots, double page_height) {
  const PdfFile file(pdf);
  // New objects are numbered from the old /Size, the first unused number.
  const long long size = file.TrailerNumber("/Size");
  const long long root = file.TrailerNumber("/Root");
  const std::string_view catalog = DictionaryBody(file.Object(root));
  // An existing outline is refused, not merged.
  if (catalog.find("/Outlines") != std::string_view::npos) throw PdfError{"the file has an outline already"};
  const std::optional<long long> pages_root = NumberAfterKey(catalog, "/Pages");
  if (!pages_root) throw PdfError{"catalog without /Pages"};
  std::vector<long long> pages;
  file.CollectPages(*pages_root, pages);

  // A newline is added when the file does not end in one, so the first header starts a line; its
  // length is counted in every offset that follows.
  std::string update = pdf.empty() || pdf.back() == '\n' ? "" : "\n";
  OutlineWriter writer(update, size, pages, page_height, pdf.size());
  const long long outlines = writer.WriteRoot(roots);
  std::vector<std::pair<long long, size_t>> offsets = writer.offsets();
  // The catalog is rewritten under its old number, and this new xref entry makes readers use the
  // new revision.
  offsets.emplace_back(root, pdf.size() + update.size());
  update += StrFormat("%lld 0 obj\n", root) + CatalogWithOutline(catalog, outlines) + "\nendobj\n";

  const size_t xref_offset = pdf.size() + update.size();
  update += XrefSection(std::move(offsets));
  // /Size becomes one past the last number used, and /Prev chains back to the old table.
  update += StrFormat("trailer\n<< /Size %lld /Root %lld 0 R /Prev %lld", writer.next_number(), root,
                      file.previous_xref());
  if (const std::optional<long long> info = NumberAfterKey(file.trailer(), "/Info")) {
    update += StrFormat(" /Info %lld 0 R", *info);
  }
  // The /ID array is copied as text up to its first closing bracket.
  const size_t id = file.trailer().find("/ID");
  if (id != std::string_view::npos) {
    const size_t close = file.trailer().find(']', id);
    if (close != std::string_view::npos) update += " " + std::string(file.trailer().substr(id, close - id + 1));
  }
  // "%%%%EOF" comes out of StrFormat as "%%EOF".
  update += StrFormat(" >>\nstartxref\n%zu\n%%%%EOF\n", xref_offset);
  pdf += update;
}

// The first sibling with this exact title, or null.
OutlineNode* ChildTitled(std::vector<OutlineNode>& nodes, const std::string& title) {
  for (OutlineNode& node : nodes) {
    if (node.title == title) return &node;
  }
  return nullptr;
}

}  // namespace

// Each bookmark is a path of titles from the top level down. Sections that share leading titles
// share those nodes, and a node takes the page and y of the section that created it; paths [R, A]
// and then [R, B] give R with children A and B, with R pointing where A starts. Sections with an
// empty bookmark add nothing, and section_starts.at throws std::out_of_range when the layout has
// fewer starts than sections.
std::vector<OutlineNode> BuildOutline(const Document& document, const PageLayout& layout) {
  std::vector<OutlineNode> roots;
  for (size_t s = 0; s < document.sections.size(); ++s) {
    const SectionStart& start = layout.section_starts.at(s);
    std::vector<OutlineNode>* level = &roots;
    for (const std::string& title : document.sections[s].bookmark) {
      OutlineNode* node = ChildTitled(*level, title);
      if (node == nullptr) {
        level->push_back({title, start.page, start.y, {}});
        node = &level->back();
      }
      level = &node->children;
    }
  }
  return roots;
}

// Only PdfError is caught; other exception types propagate. error may be null, in which case only
// the return value reports failure.
bool AppendPdfOutline(std::string& pdf, const std::vector<OutlineNode>& roots, double page_height,
                      std::string* error) {
  try {
    AppendUpdate(pdf, roots, page_height);
    return true;
  } catch (const PdfError& failure) {
    if (error != nullptr) *error = failure.reason;
    return false;
  }
}

}  // namespace kestrion::report
