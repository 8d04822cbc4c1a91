// The documentation file set of a project or of one station, written into
// the temporary folder, and the two commands that write it and start the
// report generator on its main file. The files are the report generator's
// only input: their names and every line follow one fixed format.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "catalog/text_tables.h"
#include "core/clock.h"
#include "core/launcher.h"
#include "core/prompter.h"
#include "exports/address_map.h"
#include "project/nodes.h"

namespace kestrion {

// Where the files go and what they refer to.
struct DocSettings {
  std::filesystem::path program_folder;   // holds the report generator
  std::filesystem::path folder;           // the temporary folder the files are written to
  std::filesystem::path image_folder;     // named in every file's header
  std::string language = "Eng";           // "Eng" dates are month/day/year
};

// "143005_027": hh mm ss and the milliseconds of the local time.
std::string DocTimeTag(const LocalTime& time);
// "prj20260312 143005_027.xml" or "na20260312 143005_027.xml".
std::string DocMainFileName(bool project, const LocalTime& time);
// The main file name with ".xml" replaced by kind (node, map, param,
// inquiry, PrjInquiry) and the station number (0: none).
std::string DocPartFileName(std::string_view main_name, std::string_view kind, int station);
// "2026/03/12", or "03/12/2026" for the language "Eng".
std::string DocDateText(const LocalTime& time, std::string_view language);

class DocumentationWriter {
 public:
  DocumentationWriter(const TextTable& texts, AddressMapSource& maps, Prompter& prompter, DocSettings settings,
                      const Clock& clock);

  // The project's file set. 1 written (main_name set); 0 a file could not be
  // written (logged and shown), in which case the set is incomplete.
  int WriteProjectDocumentation(const ProjectNode& project, std::string& main_name);
  // The adapter's file set (station 1, no project order list). 1 or 0.
  int WriteAdapterDocumentation(AdapterNode& adapter, std::string& main_name);

  // The four station files and the pictures of station n; the node line for
  // the main file, or empty after a failure (logged and shown).
  std::string StationDocumentationText(const std::string& header, AdapterNode& adapter, int station,
                                     const std::string& main_name);

 private:
  std::string HeaderLine(const ProjectNode* project, const LocalTime& time) const;
  bool Write(const std::filesystem::path& file, const std::string& utf8_text, const char* func, const char* format);

  const TextTable& texts_;
  AddressMapSource& maps_;
  Prompter& prompter_;
  DocSettings settings_;
  const Clock& clock_;
};

// "Project Documentation" and "NA Documentation": write the set, then start
// the report generator with "PROJECT*<folder>/<main file>" (or "NA*...").
// Results: 1 done, 2 nothing selected, 0 failed (logged and shown).
class DocumentationCommands {
 public:
  DocumentationCommands(DocumentationWriter& writer, Prompter& prompter, Launcher& launcher, DocSettings settings)
      : writer_(writer), prompter_(prompter), launcher_(launcher), settings_(std::move(settings)) {}

  int DocumentProjectCommand(const ProjectNode* project);
  int DocumentAdapterCommand(AdapterNode* adapter);

 private:
  int Launch(const char* kind, const std::string& main_name);

  DocumentationWriter& writer_;
  Prompter& prompter_;
  Launcher& launcher_;
  DocSettings settings_;
};

}  // namespace kestrion
