// What the tests read back from written reports, through poppler and openpyxl.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_run.h"

namespace kestrion::report::testing {

// The text comes from pdftotext's standard output ("-"); a failing run records a test failure but
// still returns whatever was printed.
inline std::string PdfText(const std::filesystem::path& pdf) {
  const ToolRun run = RunTool("pdftotext", {QString::fromStdString(pdf.string()), "-"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

inline int PdfPageCount(const std::filesystem::path& pdf) {
  const ToolRun run = RunTool("pdfinfo", {QString::fromStdString(pdf.string())});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Any warning from pdfinfo counts as a defect of the written file.
  EXPECT_EQ(run.err, "") << "poppler complains about the file";
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(run.out));
  // The count comes from the "Pages:" line; -1 when pdfinfo printed none.
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The outline as poppler reads it: one "depth|page|title" line per entry.
inline std::vector<std::string> PdfOutline(const std::filesystem::path& pdf) {
  const ToolRun run = RunTool("pdftohtml", {"-xml", "-i", "-q", "-stdout", QString::fromStdString(pdf.string())});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> entries;
  // Starting at -1 makes the first <outline> depth 0, so root items get 0 and their children 1.
  int depth = -1;
  const QString xml = QString::fromStdString(run.out);
  // Only three tokens matter: opening and closing outline tags, which track the nesting, and items
  // with a page number and a title free of "<".
  const QRegularExpression token(QStringLiteral("<outline>|</outline>|<item page=\"(\\d+)\">([^<]*)</item>"));
  for (auto it = token.globalMatch(xml); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (match.captured(0) == QLatin1String("<outline>")) {
      ++depth;
    } else if (match.captured(0) == QLatin1String("</outline>")) {
      --depth;
    } else {
      // An item nested once with page 3 and title "Inquiry" becomes "1|3|Inquiry".
      entries.push_back(std::to_string(depth) + "|" + match.captured(1).toStdString() + "|" +
                        match.captured(2).toStdString());
    }
  }
  return entries;
}

inline QJsonObject ReadWorkbook(const std::filesystem::path& xlsx) {
  // The helper script prints the workbook as JSON; unreadable output yields an empty object, so
  // later lookups find nothing.
  const ToolRun run = RunTool(SystemPython(), {QStringLiteral(REPORT_APP_TESTS "/read_xlsx.py"),
                                               QString::fromStdString(xlsx.string())});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// Positions of the texts in order inside text; npos for a missing one or one out of order.
inline bool InOrder(const std::string& text, const std::vector<std::string>& expected, std::string* missing) {
  size_t at = 0;
  for (const std::string& part : expected) {
    // Each search resumes just past the end of the previous match, so texts must appear in order
    // without overlapping.
    at = text.find(part, at);
    if (at == std::string::npos) {
      *missing = part;
      return false;
    }
    at += part.size();
  }
  // On success, missing is left untouched.
  return true;
}

}  // namespace kestrion::report::testing
