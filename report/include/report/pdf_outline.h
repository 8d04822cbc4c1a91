// The PDF outline (bookmarks) of a report. The PDF writer has no outline of
// its own, so the outline is added to the written file as an incremental
// update: new outline objects, a new revision of the catalog that points to
// them, and a cross-reference section chained to the file's own.
#pragma once

#include <string>
#include <vector>

#include "report/document.h"
#include "report/page_layout.h"

namespace kestrion::report {

struct OutlineNode {
  std::string title;
  size_t page = 0;   // counted from 0
  double y = 0;      // top edge in points from the page's top
  std::vector<OutlineNode> children;
};

// The bookmark tree: every section's bookmark path (levels from the root),
// each level pointing at the page where its section starts.
std::vector<OutlineNode> BuildOutline(const Document& document, const PageLayout& layout);

// Appends the outline to a complete PDF file held in pdf. page_height is the
// height of the pages in points (destinations count from the bottom). On
// failure pdf is unchanged and error says why.
bool AppendPdfOutline(std::string& pdf, const std::vector<OutlineNode>& roots, double page_height,
                      std::string* error);

}  // namespace kestrion::report
