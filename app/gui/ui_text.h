// The program's own texts (menus, dialogs, tabs) in the configured language.
// The English text is the key: commands are looked up by their English menu
// path whatever the user sees, and a text without a translation stays English.
// Messages and log lines with rules behind them are not translated here.
#pragma once

#include <QString>
#include <string_view>

class QCoreApplication;

namespace kestrion {

// The shown form of an English program text.
QString UiText(const char* english);

// Installs the translation of the program's texts (and of Qt's own buttons,
// where the system has them) for a configured Language. "Kor" selects Korean;
// any other language keeps English. Returns whether a translation of the
// program's texts was installed. Takes effect for widgets built afterwards,
// which is why a change of language needs a restart.
bool InstallUiTranslation(QCoreApplication& app, std::string_view language);

}  // namespace kestrion
