// How a failed read or save of one of the programs' files is reported: one
// wording and one set of codes for the configuration, catalog and project files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/prompter.h"

namespace kestrion {

inline constexpr int kFileOpenErrorCode = -1027;
inline constexpr int kFileSaveOpenErrorCode = -1003;
inline constexpr int kFileWriteErrorCode = -1006;

namespace filemsg {
inline constexpr const char* kOpenFailedLog =
    "[Error Code: %d] Cannot open the file. Check if the file exists or using. XML File: %s.";
inline constexpr const char* kOpenFailedBox =
    "Cannot open the file. Check if the file exists or using.\nXML File: %s.";
inline constexpr const char* kSaveOpenFailedLog =
    "[Error Code: %d] Cannot open the file during saving. Check if the file exists or using. File: %s.";
inline constexpr const char* kSaveOpenFailedBox =
    "Cannot open the file during saving. Check if the file exists or using.\nError Code: %d. File: %s.";
inline constexpr const char* kSaveFailedLog = "[Error Code: %d] Cannot save the file. Cause: %s. Path: %s.";
inline constexpr const char* kSaveFailedBox = "Cannot save the file. Cause: %s.\nError Code: %d. Path: %s.";
// Added after the text of a failed open, read, write or rename.
inline constexpr const char* kReason = " Reason: %s.";
}  // namespace filemsg

// A failure's text followed by the operating system's reason ("... File:
// /x/a.kpj. Reason: Permission denied."); the text alone without a reason.
std::string WithReason(std::string text, std::string_view reason);

// A file that cannot be loaded or parsed: the Error line, and the box when a
// prompter is given; reason is the system's text when opening or reading
// failed, empty for a file that was read but is not a document.
void ReportFileOpenFailure(const std::filesystem::path& file, Prompter* prompter, std::string_view reason = {});

// A save that did not succeed: -1003 (with the reason) when not even the
// temporary file could be created, else -1006 with the cause. Error line and box.
void ReportSaveFailure(const std::filesystem::path& file, const FileWriteResult& result, Prompter& prompter);

}  // namespace kestrion
