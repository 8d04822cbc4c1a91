#include "ui_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/text.h"

namespace kestrion {
namespace {

// One context for every program text, so a text shared by a menu and a
// dialog is translated once.
constexpr const char* kContext = "Kestrion";

// Built into the program as a resource (see CMakeLists.txt).
constexpr const char* kKoreanProgramTexts = ":/i18n/kestrion_ko.qm";

bool Install(QCoreApplication& app, const QString& file, const QString& folder = {}) {
  auto translator = std::make_unique<QTranslator>(&app);
  if (!translator->load(file, folder)) return false;
  return QCoreApplication::installTranslator(translator.release());
}

}  // namespace

QString UiText(const char* english) { return QCoreApplication::translate(kContext, english); }

bool InstallUiTranslation(QCoreApplication& app, std::string_view language) {
  if (!EqualsNoCase(language, "Kor")) return false;
  // Qt's standard buttons (Yes, No, Cancel): optional, present when the
  // system's Qt translations are installed.
  Install(app, "qtbase_ko", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  return Install(app, kKoreanProgramTexts);
}

}  // namespace kestrion
