// The outline appended to a finished PDF as an incremental update.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "report/pdf_outline.h"

namespace kestrion::report {
namespace {

// A two-page PDF with a classic cross-reference table, pages 7 and 4 in that order.
std::string TwoPagePdf(const std::string& catalog_extra = "") {
  // Objects 1 to 7 in order; the Kids array lists 7 before 4, so page index 0 is object 7 and
  // index 1 is object 4, while objects 5 and 6 only fill their numbers.
  std::vector<std::string> objects = {
      "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n" + catalog_extra + ">>\nendobj\n",
      "2 0 obj\n<<\n/Type /Pages\n/Kids [7 0 R\n4 0 R]\n/Count 2\n>>\nendobj\n",
      "3 0 obj\n<< /Producer (test) >>\nendobj\n",
      "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n",
      "5 0 obj\n<< >>\nendobj\n",
      "6 0 obj\n<< >>\nendobj\n",
      "7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const std::string& object : objects) {
    // The offset is taken before appending, so it points at the object's "N 0 obj" line as the
    // table needs.
    offsets.push_back(pdf.size());
    pdf += object;
  }
  const size_t xref = pdf.size();
  // One subsection from object 0 with eight entries: the free head entry, then one 20-byte entry
  // per object made of ten digits, generation and n.
  pdf += "xref\n0 8\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  // startxref gives the byte offset of the xref keyword recorded above.
  pdf += "trailer\n<<\n/Size 8\n/Info 3 0 R\n/Root 1 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::vector<OutlineNode> SampleTree() {
  // Nodes give title, page index, distance from the page top and children; the tree holds five
  // nodes in all, which the test later expects as /Count 5.
  OutlineNode chapter{"2.1. Node Overview", 1, 48, {{"2.1.1. Image View", 1, 300, {}}}};
  return {{"Project Report", 0, 48, {{"1. Project Overview", 0, 100, {}}, chapter, {"포장", 1, 500, {}}}}};
}

// Object number → offset from every cross-reference section after the original.
std::map<long long, size_t> UpdateEntries(const std::string& update) {
  std::map<long long, size_t> entries;
  // The update's own table is the last "\nxref\n"; its six characters are skipped and reading
  // stops at the trailer that follows.
  const size_t xref = update.rfind("\nxref\n");
  std::istringstream in(update.substr(xref + 6, update.find("trailer", xref) - xref - 6));
  long long first = 0;
  size_t count = 0;
  // Each subsection starts with its first object number and entry count; extraction fails at the
  // end of the text, which ends the loop.
  while (in >> first >> count) {
    for (size_t i = 0; i < count; ++i) {
      size_t offset = 0;
      std::string generation, kind;
      in >> offset >> generation >> kind;
      entries[first + static_cast<long long>(i)] = offset;
    }
  }
  return entries;
}

TEST(PdfOutlineTest, AppendsOutlineObjectsCatalogAndChainedXref) {
  const std::string original = TwoPagePdf();
  std::string pdf = original;
  std::string error;
  // 842 is the page height used to turn distances from the top into PDF y values.
  ASSERT_TRUE(AppendPdfOutline(pdf, SampleTree(), 842, &error)) << error;
  ASSERT_EQ(pdf.compare(0, original.size(), original), 0) << "the original bytes stay as they were";
  const std::string update = pdf.substr(original.size());

  // Every new entry points at its object.
  const std::map<long long, size_t> entries = UpdateEntries(update);
  ASSERT_EQ(entries.size(), 7u);   // outline root, five items, catalog
  for (const auto& [number, offset] : entries) {
    // Each offset must land on the object's own header: the number's digits plus " 0 obj", six
    // characters.
    EXPECT_EQ(pdf.compare(offset, std::to_string(number).size() + 6, std::to_string(number) + " 0 obj"), 0)
        << "object " << number;
  }
  EXPECT_TRUE(entries.count(1));   // the catalog's new revision
  const size_t catalog = entries.at(1);
  const std::string catalog_text = pdf.substr(catalog, pdf.find("endobj", catalog) - catalog);
  EXPECT_NE(catalog_text.find("/Pages 2 0 R"), std::string::npos);
  // The outline root is object 8, the first number after the base file's eight entries, and the
  // catalog keeps its page tree.
  EXPECT_NE(catalog_text.find("/Outlines 8 0 R"), std::string::npos);

  std::smatch match;
  // Captures the trailer dictionary and the startxref number, which must close the file.
  ASSERT_TRUE(std::regex_search(update, match, std::regex(R"(trailer\s*<<(.*)>>\s*startxref\s*(\d+)\s*%%EOF\s*$)")));
  const std::string trailer = match[1];
  // Objects 8 to 13 are new, so the size grows from 8 to 14.
  EXPECT_NE(trailer.find("/Size 14"), std::string::npos);
  EXPECT_NE(trailer.find("/Root 1 0 R"), std::string::npos);
  EXPECT_NE(trailer.find("/Info 3 0 R"), std::string::npos);
  // /Prev chains back to the base file's table at its byte offset.
  EXPECT_NE(trailer.find("/Prev " + std::to_string(original.find("xref\n0 8"))), std::string::npos);
  EXPECT_EQ(pdf.compare(std::stoul(match[2]), 5, "xref\n"), 0);

  // Destinations follow the page tree's order (page 0 is object 7) and count from the bottom.
  EXPECT_NE(update.find("/Dest [7 0 R /XYZ 0 742.00 null]"), std::string::npos);
  // Page index 1 is object 4, and 842 minus 300 gives 542.
  EXPECT_NE(update.find("/Dest [4 0 R /XYZ 0 542.00 null]"), std::string::npos);
  EXPECT_NE(update.find("/Count 5"), std::string::npos);
  EXPECT_NE(update.find("<FEFFD3ECC7A5>"), std::string::npos);   // "포장" in UTF-16BE
}

// Each refused input must fail with its reason in the error and leave the bytes untouched.
TEST(PdfOutlineTest, RefusesFilesItCannotFollowAndLeavesThemAlone) {
  struct Case {
    std::string pdf;
    std::vector<OutlineNode> tree;
    std::string reason;
  };
  std::string stream_xref = TwoPagePdf();   // startxref points at an object, as with a cross-reference stream
  // Replaces the eight characters "xref\n0 8" with "8 0 obj\n" of the same length, so startxref
  // now lands on an object header.
  stream_xref.replace(stream_xref.find("xref\n0 8\n"), 8, "8 0 obj\n");
  // A node on page 2 lies past a two-page file, whose page indices are 0 and 1; text without
  // startxref cannot be followed at all.
  const std::vector<Case> cases = {
      {stream_xref, SampleTree(), "no classic cross-reference table"},
      {TwoPagePdf("/Outlines 5 0 R\n"), SampleTree(), "has an outline already"},
      {TwoPagePdf(), {{"past the end", 2, 0, {}}}, "points past the last page"},
      {"not a pdf", SampleTree(), "no startxref"},
  };
  for (const Case& c : cases) {
    std::string pdf = c.pdf;
    std::string error;
    EXPECT_FALSE(AppendPdfOutline(pdf, c.tree, 842, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(pdf, c.pdf);
  }
}

}  // namespace
}  // namespace kestrion::report
